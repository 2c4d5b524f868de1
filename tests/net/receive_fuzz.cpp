// Fuzz target: arbitrary datagrams from the opponent through the receive path (decode and apply).
#include <cstddef>
#include <cstdint>

#include "net/packets.h"
#include "net/peer.h"
#include "shell/clock.h"
#include "sim/modes.h"
#include "sim/rocks.h"

namespace {

// A game in network play at tick 1000 on a level of five groups begun at
// tick 900, a few rocks already broken, one packet of the peer accepted.
WorldState startWorld;
PeerLink startLink;
constexpr Tick START_TICK = 1000;

void prepare() {
    resetWorld();
    peerLink.active = true;
    networkPlay = true;
    world.gameMode = MODE_PLAYING;
    world.lives[0] = 3;
    world.rockGroupCount = 5;
    world.levelStartTick = 900;
    startLevel(5, 900);
    tickCount = 900;
    for (; tickCount < START_TICK; ++tickCount) stepRocks();
    splitRock(0, 0);
    splitRock(4, 1);
    splitRock(4, 1);
    peerLink.lastAcceptedTick = 990;
    startWorld = world;
    startLink = peerLink;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    world = startWorld;
    peerLink = startLink;
    tickCount = START_TICK;
    // The socket read never hands over more than the datagram buffer holds.
    int32_t length = size < static_cast<size_t>(RECEIVE_BUFFER_BYTES) ? static_cast<int32_t>(size)
                                                                       : RECEIVE_BUFFER_BYTES;
    takeStateDatagram(data, length);
    return 0;
}
