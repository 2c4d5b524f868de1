// The merge of the peer's state into the world; every rule of the receive side.
#include "sim/merge.h"

#include "core/clock.h"
#include "core/world.h"
#include "net/handshake.h"
#include "sim/collide.h"
#include "sim/debris.h"
#include "sim/rocks.h"
#include "sim/shots.h"
#include "sim/ship.h"

namespace {

// Ticks to replay from 'from' up to the local tickCount: none when that
// moment lies ahead of us, or when it lies so far behind that it is stale.
uint32_t ticksToReplay(uint32_t from) {
    int32_t span = static_cast<int32_t>(tickCount - from);
    return span > 0 && static_cast<uint32_t>(span) <= MAX_REPLAY_TICKS ? static_cast<uint32_t>(span) : 0;
}

// Ticks from the moment 'from' to our tickCount, as the wrapping counters they
// are: negative when that moment still lies ahead of us.
int64_t ticksSince(uint32_t from) { return static_cast<int32_t>(tickCount - from); }

// A level the peer has begun after ours (level starts are ticks, wrapping
// counters) and no further ahead of our clock than a packet's tick may be.
// A forged start far ahead, or one just below 2^32, would otherwise be taken
// and hold both copies on it: every later real level would be older.
bool isAdoptableLevel(uint32_t levelStart) {
    return tickAfter(levelStart, world.levelStartTick) &&
           static_cast<int32_t>(levelStart - ticksNow()) <= static_cast<int32_t>(MAX_PACKET_TICKS_AHEAD);
}

void takeRemoteShip(const PeerState& peer) {
    // The remote ship explodes where it stood locally, before its new state is written.
    if ((peer.lives & 0x7F) != (world.lives[1] & 0x7F)) explodeShip(1);
    world.score[1] = peer.shownScore;

    Ship& remote = world.ships[1];
    remote.x = peer.shipX;
    remote.z = peer.shipZ;
    remote.vx = peer.shipVx;
    remote.vz = peer.shipVz;
    remote.heading = peer.heading;
    remote.controls = peer.controls;
    world.lives[1] = peer.lives;

    for (int32_t n = 0; n < BULLETS_PER_PLAYER; ++n) {
        Bullet& bullet = world.bullets[BULLETS_PER_PLAYER + n];
        const PeerBullet& b = peer.bullets[n];
        if (!b.alive) {
            bullet.life = 0;
            continue;
        }
        bullet.x = b.x;
        bullet.z = b.z;
        bullet.vx = b.vx;
        bullet.vz = b.vz;
        bullet.life = REMOTE_BULLET_LIFE;
    }

    // The remote ship and its shots catch up from the packet's tick to ours.
    for (uint32_t k = ticksToReplay(peer.tick); k > 0; --k) {
        stepShip(1);
        stepRemoteBullets();
    }
}

// Smaller size wins, on the level both copies are in (a newer level not
// taken leaves the field alone). Only slots the packet describes are walked.
// Equal sizes at different places come from both copies breaking the same
// rock before hearing of the other's break: the clock follower then takes
// the leader's pieces, so that the two fields come together.
void mergeRocks(const PeerState& peer) {
    if (peer.levelStart != world.levelStartTick) return;
    int32_t slots = 4 * static_cast<int32_t>(world.rockGroupCount < peer.groupCount ? world.rockGroupCount
                                                                                    : peer.groupCount);
    int64_t moves = ticksSince(peer.tick);
    bool follower = !isClockLeader();
    for (int32_t i = 0; i < slots; ++i) {
        int32_t size = peer.rockSize[i];
        Rock& rock = world.rocks[i];
        if (size > rock.size) continue;
        if (size == rock.size && !(follower && peerRockPlaced(size))) continue;
        rock.size = size;
        if (!rockAlive(i, size)) continue;
        rock.x = peer.rockX[i];
        rock.z = peer.rockZ[i];
        advanceRock(i, moves);
    }
}

}  // namespace

bool mergePeerState(const PeerState& peer) {
    takeRemoteShip(peer);

    bool newLevel = false;
    if (isAdoptableLevel(peer.levelStart)) {
        world.rockGroupCount = peer.groupCount;
        world.levelStartTick = peer.levelStart;
        startLevel(peer.groupCount, peer.levelStart);
        // Brought to our tick; a level that begins ahead of us is moved back,
        // so that our own coming ticks bring it where the peer's stands.
        advanceRockField(ticksSince(world.levelStartTick));
        newLevel = true;
    }

    mergeRocks(peer);

    if (newLevel) {
        respawnShip(0, RESPAWN_DISTANCE);
        // A level of four groups means the other player has begun a new game.
        if (world.rockGroupCount == 4) {
            world.score[0] = 0;
            world.lives[0] = 3;
        }
    }
    return !newLevel;
}
