// Levels, the live-slot rule, velocity sharing, splits and scoring.
#include <cmath>
#include <cstring>

#include "sim/debris.h"
#include "sim/rocks.h"
#include "sim_fixture.h"

namespace {
// The split tests read this as the debris made by one split, so they need a world that starts
// without any.
int32_t liveDebris() {
    int32_t n = 0;
    for (const Debris& d : world.debris) n += d.life != 0 ? 1 : 0;
    return n;
}
}  // namespace

using RocksTest = SimTest;

TEST_F(RocksTest, StartLevelIsAFunctionOfGroupsAndSeedAndDrawsFourPerSlot) {
    startLevel(4, 777);
    Rock rocks[MAX_ROCKS];
    RockVelocity velocity[MAX_ROCKS];
    std::memcpy(rocks, world.rocks, sizeof rocks);
    std::memcpy(velocity, world.rockVelocity, sizeof velocity);
    // Keeps the generator as the layout left it, to compare with a counted number of draws below.
    RandomGenerator after = randomGenerator;

    // Two spoiled slots, one inside the level and one beyond it, show that a layout rewrites the
    // whole array.
    world.rocks[3].x = 1;
    world.rocks[40].size = 2;
    startLevel(4, 777);
    EXPECT_EQ(std::memcmp(rocks, world.rocks, sizeof rocks), 0);
    EXPECT_EQ(std::memcmp(velocity, world.rockVelocity, sizeof velocity), 0);

    randomSeed(777);
    // Four groups of four slots at four draws each make 64. A change in the number of draws would
    // shift every later random result.
    for (int32_t k = 0; k < 64; k++) randomNext();
    EXPECT_EQ(std::memcmp(&after, &randomGenerator, sizeof after), 0);

    for (int32_t i = 0; i < 16; i++) {
        // Placeholders carry size 4 like the live rock of their group, which is why 16 slots have
        // a size while only 4 rocks count as live.
        EXPECT_EQ(world.rocks[i].size, 4);
        EXPECT_GE(world.rocks[i].x, -4095);
        EXPECT_LE(world.rocks[i].x, 4096);
        int32_t vx = world.rockVelocity[i].vx, vz = world.rockVelocity[i].vz;
        int32_t base[4] = {5, 8, 11, 12};
        // The speed limit depends on the place in the group: 5 + 3 = 8 for the first slot, up to
        // 12 + 3 = 15 for the last.
        EXPECT_LE(vx * vx + vz * vz, (base[i & 3] + 3) * (base[i & 3] + 3)) << i;
        // A split takes its direction from such an entry, and a zero vector has none.
        EXPECT_GT(vx * vx + vz * vz, 0) << i;
    }
    for (int32_t i = 16; i < MAX_ROCKS; i++) EXPECT_EQ(world.rocks[i].size, 0) << i;
    EXPECT_EQ(world.liveRockCount, 4);
}

// A large rock uses its own entry. Medium pieces 0 and 1 share entry 1, small pieces 0 and 2 share
// entry 2, and small pieces 1 and 3 share entry 3. The lower slot of a pair takes the negated
// value, so the two fly apart.
TEST_F(RocksTest, VelocitySharingByPieceSize) {
    world.rockGroupCount = 1;
    for (int32_t i = 0; i < 4; i++) world.rockVelocity[i] = {10 + i, 20 + i};
    struct Case { int32_t slot, size, vx, vz; } cases[] = {
        {0, 4, 10, 20}, {0, 2, -11, -21}, {1, 2, 11, 21}, {0, 1, -12, -22},
        {2, 1, 12, 22}, {1, 1, -13, -23}, {3, 1, 13, 23}};
    for (const Case& c : cases) {
        world.rocks[c.slot].size = c.size;
        EXPECT_EQ(rockVelocityX(c.slot), c.vx) << c.slot << " " << c.size;
        EXPECT_EQ(rockVelocityZ(c.slot), c.vz) << c.slot << " " << c.size;
    }
}

TEST_F(RocksTest, LargeRockInSlotEightSplitsIntoNineAlongNinesEntry) {
    placeRock(8, 100, -200, 4, 7, 7);
    // Its entry (3, 4) has length 5 and sets the direction of the split; the rock's own (7, 7)
    // does not.
    placeRock(9, 3000, 3000, 4, 3, 4);  // placeholder with its own entry
    splitRock(8, 0);
    EXPECT_EQ(world.rocks[8].size, 2);
    EXPECT_EQ(world.rocks[9].size, 2);
    // Unit (0.6, 0.8) times 256 = (153.6, 204.8), truncated.
    EXPECT_EQ(world.rocks[9].x, 100 + 153);
    EXPECT_EQ(world.rocks[9].z, -200 + 204);
    // The struck rock moves the same distance the opposite way, so the pieces lie evenly about the
    // old centre.
    EXPECT_EQ(world.rocks[8].x, 100 - 153);
    EXPECT_EQ(world.rocks[8].z, -200 - 204);
    EXPECT_EQ(world.score[0], 100u);
    EXPECT_EQ(liveDebris(), 7);
}

TEST_F(RocksTest, MediumRockInSlotNineSplitsASmallPieceIntoEleven) {
    placeRock(8, 0, 0, 2, 1, 1);
    placeRock(9, 500, 500, 2, 1, 1);
    // A medium rock's new piece goes two slots up, 9 + 2 = 11. The entry there, (0, -5), gives
    // direction (0, -1), and the push is 128, half that of a large rock.
    placeRock(11, 0, 0, 4, 0, -5);
    splitRock(9, 1);
    EXPECT_EQ(world.rocks[9].size, 1);
    EXPECT_EQ(world.rocks[11].size, 1);
    EXPECT_EQ(world.rocks[11].x, 500);
    EXPECT_EQ(world.rocks[11].z, 500 - 128);
    EXPECT_EQ(world.rocks[9].z, 500 + 128);
    // Both pieces are small now and share entry 11 with opposite signs.
    EXPECT_EQ(rockVelocityZ(9), -rockVelocityZ(11));
    EXPECT_EQ(world.score[0], 0u);  // player 1's hit scores nothing here
    EXPECT_EQ(liveDebris(), 6);
}

// Nothing is left to split off, so the slot empties. Points rise as rocks shrink: 100, 250, then
// 500.
TEST_F(RocksTest, SmallRockIsDestroyed) {
    placeRock(2, 0, 0, 1, 11, 0);
    splitRock(2, 0);
    EXPECT_EQ(world.rocks[2].size, 0);
    EXPECT_EQ(world.score[0], 500u);
    EXPECT_EQ(liveDebris(), 5);
}

TEST_F(RocksTest, MediumSizeInLastSlotOfGroupSplitsNoPieceOutOfItsGroup) {
    placeRock(127, 0, 0, 2, 5, 0);  // only a packet could make this
    // The partner would be slot 129, in another group, so the rock only shrinks in place and still
    // scores.
    splitRock(127, 0);
    EXPECT_EQ(world.rocks[127].size, 1);
    EXPECT_EQ(world.rocks[127].x, 0);
    EXPECT_EQ(world.score[0], 250u);
}

// A life is added when the score reaches or passes a multiple of 10000, as 19999 + 1 does, in any
// mode tried here and up to 127 lives. The high score follows the score only in MODE_PLAYING.
TEST_F(RocksTest, AddScoreExtraLivesAndHighScore) {
    struct Case { int32_t mode; uint32_t score, points, lives, newLives, high, newHigh; } cases[] = {
        {MODE_PLAYING, 9700, 500, 3, 4, 0, 10200},
        {MODE_PLAYING, 9700, 500, 127, 127, 0, 10200},
        {MODE_PLAYING, 9000, 500, 3, 3, 20000, 20000},
        {MODE_PLAYING, 19999, 1, 3, 4, 0, 20000},
        {MODE_TUNE, 9700, 500, 3, 4, 0, 0},
        {MODE_TITLE, 100, 100, 3, 3, 50, 50},
    };
    for (const Case& c : cases) {
        world.gameMode = c.mode;
        world.score[0] = c.score;
        world.lives[0] = c.lives;
        world.highScore = c.high;
        addScore(c.points);
        EXPECT_EQ(world.score[0], c.score + c.points);
        EXPECT_EQ(world.lives[0], c.newLives) << c.score;
        EXPECT_EQ(world.highScore, c.newHigh) << c.score;
    }
}

// The tune and title replay a level at its present size; only play adds a group, with 31 as the
// limit.
TEST_F(RocksTest, GroupCountGrowsInPlayOnlyAndStopsAtThirtyOne) {
    struct Case { int32_t mode; uint32_t groups, after; } cases[] = {
        {MODE_PLAYING, 4, 5}, {MODE_PLAYING, 31, 31}, {MODE_TUNE, 16, 16}, {MODE_TITLE, 31, 31}};
    for (const Case& c : cases) {
        world.gameMode = c.mode;
        world.rockGroupCount = c.groups;
        tickCount = 4242;
        nextLevel();
        EXPECT_EQ(world.rockGroupCount, c.after);
        EXPECT_EQ(world.levelStartTick, 4242u);
        // The first slot of the last group must be filled, which shows the layout used the new
        // count and not the old one.
        EXPECT_EQ(world.rocks[4 * (c.after - 1)].size, 4);
    }
}

TEST_F(RocksTest, WatchingCopyFollowsPlayingPeersLevels) {
    // With a linked peer, growth also depends on lives[1]: a plain count means the peer is
    // playing, and the PEER_IDLE bit means it is not.
    peerLink.active = true;
    world.gameMode = MODE_TITLE;
    world.rockGroupCount = 6;
    world.lives[1] = 2;
    nextLevel();
    EXPECT_EQ(world.rockGroupCount, 7u);
    world.lives[1] = PEER_IDLE | 2;
    nextLevel();
    EXPECT_EQ(world.rockGroupCount, 7u);
}

TEST_F(RocksTest, RocksMoveAndFoldAndPlaceholdersStay) {
    placeRock(0, 4090, -4090, 4, 10, -10);
    placeRock(1, 5, 5, 4, 10, 10);
    stepRocks();
    // 4090 + 10 = 4100 passes the edge at 4096, and folding by the field's width of 8192 gives
    // -4092. The z value mirrors this.
    EXPECT_EQ(world.rocks[0].x, -4092);
    EXPECT_EQ(world.rocks[0].z, 4092);
    // The placeholder has a velocity entry but is not moved, because a split will replace its
    // position.
    EXPECT_EQ(world.rocks[1].x, 5);
    EXPECT_EQ(world.liveRockCount, 1);
}

TEST_F(RocksTest, ClearingTheLastRockSetsUpTheNextLevelInTheSameTick) {
    world.rockGroupCount = 4;
    world.debris[10].life = 5;
    // Slots 3 and 12 belong to different players, so the new level must clear the shots of both.
    world.bullets[3].life = 9;
    world.bullets[12].life = 9;
    world.wrecks[2].countdown = 40;
    tickCount = 900;
    // No rock is placed, so this step finds none alive and calls for the next level itself.
    stepRocks();
    EXPECT_EQ(world.rockGroupCount, 5u);
    // Set up inside tick 900, the new rocks first move in tick 901: that is the
    // level's start, which a copy adopting the level counts its ticks from.
    EXPECT_EQ(world.levelStartTick, 901u);
    EXPECT_EQ(world.debris[10].life, 0);
    EXPECT_EQ(world.bullets[3].life, 0);
    EXPECT_EQ(world.bullets[12].life, 0);
    EXPECT_EQ(world.wrecks[2].countdown, 0);
    for (int32_t g = 0; g < 5; g++) EXPECT_EQ(world.rocks[4 * g].size, 4);
    // The new level also leaves the ship with a full charge.
    EXPECT_EQ(world.ships[0].hyperCharge, 1.0f);
}

// The closed-form advance against the tick-by-tick one: every slot and piece
// size of a level, spans that cross the field's edge many times, the unfolded
// positions a layout or a split leaves, and the way back.
TEST_F(RocksTest, AdvanceInClosedFormMatchesMoveByMoveAndGoesBackExactly) {
    const int32_t sizes[] = {4, 2, 1};
    // Even at one unit per tick, 70001 ticks cross the 8192-wide field eight times, so the longest
    // span tests repeated folding.
    const int64_t spans[] = {1, 2, 3, 17, 1000, 70001};
    for (int32_t size : sizes) {
        // Eight groups fill 32 slots, the range both loops below cover.
        startLevel(8, 4242);
        for (int32_t i = 0; i < 32; i++) world.rocks[i].size = (i & 3) == 0 || size < 4 ? size : 4;
        world.rocks[0].x = 4096;   // as a layout may leave it
        world.rocks[1].z = -4350;  // as a split may push it
        Rock start[32];
        std::memcpy(start, world.rocks, sizeof start);
        for (int64_t span : spans) {
            for (int32_t i = 0; i < 32; i++) {
                world.rocks[i] = start[i];
                for (int64_t k = 0; k < span; k++) moveRock(i, 0);
                Rock stepped = world.rocks[i];
                // The closed form must start from the same unfolded position as the stepped run,
                // not from its folded result.
                world.rocks[i] = start[i];
                advanceRock(i, span);
                EXPECT_EQ(world.rocks[i].x, stepped.x) << "slot " << i << " size " << size << " span " << span;
                EXPECT_EQ(world.rocks[i].z, stepped.z) << "slot " << i << " size " << size << " span " << span;
                // Back from a folded position, then forward tick by tick, is where it was.
                advanceRock(i, -span);
                for (int64_t k = 0; k < span; k++) moveRock(i, 0);
                EXPECT_EQ(world.rocks[i].x, stepped.x) << "back, slot " << i << " span " << span;
                EXPECT_EQ(world.rocks[i].z, stepped.z) << "back, slot " << i << " span " << span;
            }
        }
    }
    // Neither kind of move may touch the count that startLevel set.
    EXPECT_EQ(world.liveRockCount, 8);
}
