// Sound event tests: channel stealing, title-screen rules, distance volumes and the engine hand-over.
#include <cmath>
#include <limits>

#include "sound_fixture.h"

namespace {

using EventsTest = SoundTest;

// Where the next buffer written starts in the sample, given that the first pump
// wrote two buffers and the sound was then requested again.
TEST_F(EventsTest, aQuieterSoundNeverCutsOffALouderOne) {
    struct Case {
        // The first shot plays at 25, so the three cases lie below, at and above it. An equal
        // volume counts as loud enough to restart the sample.
        int32_t secondVolume;
        bool restarts;
        int32_t volumeAfter;
    } cases[] = {{20, false, 25}, {25, true, 25}, {30, true, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "second shot at " << c.secondVolume);
        // Each case needs its own closed and reopened device and an empty record, because the
        // checks below count on written[2] being the third buffer of this case.
        SetUp();
        playSound(SOUND_SHOT, 0, 25);
        pumpAudio();
        ASSERT_EQ(written.size(), 2u);
        playSound(SOUND_SHOT, 0, c.secondVolume);
        EXPECT_EQ(soundChannels[2].volume, c.volumeAfter);
        pumpBuffers(1);
        // The two buffers already written used up 2560 sample bytes. A sound that runs on
        // therefore starts the third buffer with 2560 % 127 = 20, a restarted one with 0, and the
        // bytes tell the two apart.
        int32_t from = c.restarts ? 0 : 2 * WAVE_BUFFER_BYTES;
        for (int32_t k = 0; k < WAVE_BUFFER_BYTES; k++) {
            ASSERT_EQ(written[2][k], mixedByte(testSampleByte(from + k), c.volumeAfter)) << k;
        }
    }
}

TEST_F(EventsTest, samplesSharingAChannelReplaceEachOther) {
    playSound(SOUND_WARP, 0, 31);
    playSound(SOUND_EXTRA_LIFE, 0, 31);
    // Both requests have volume 31, so the later one takes the channel over. Start and end must
    // change together, or the channel would read from one sample up to the end of another.
    EXPECT_EQ(soundChannels[1].position, sampleStart(SOUND_EXTRA_LIFE));
    EXPECT_EQ(soundChannels[1].end, sampleStart(SOUND_EXTRA_LIFE) + TEST_SAMPLE_BYTES);
    EXPECT_EQ(soundChannels[1].loopStart, nullptr);
}

TEST_F(EventsTest, stopAllWorksOnATitleScreen) {
    for (int32_t id = 0; id < 4; id++) playSound(id, 0, 31);
    playSound(SOUND_THRUST, 1, 31);
    // Each ship has its own bit: 1 for ship 0 and 2 for ship 1, so 3 means that both are held.
    ASSERT_EQ(thrustRequests, 3u);
    world.gameMode = MODE_TITLE;
    playSound(SOUND_STOP_ALL, 0, 31);
    EXPECT_EQ(thrustRequests, 0u);
    for (const SoundChannel& channel : soundChannels) EXPECT_EQ(channel.position, nullptr);
    // A title screen plays channel 0 alone. Going back to play before pumping lets a leftover
    // sound on another channel show up as a written buffer.
    world.gameMode = MODE_PLAYING;
    playOutAndPump();
    EXPECT_TRUE(written.empty());
}

TEST_F(EventsTest, titleScreensLetOnlyTheTitleTuneThrough) {
    // Both sounds start well below 31, so a later request at 31 that got through would show as a
    // changed volume.
    playSound(SOUND_THRUST, 0, 20);
    playSound(SOUND_SHOT, 0, 10);
    const int32_t modes[] = {MODE_TUNE, MODE_RELEASE_WAIT, MODE_TITLE, MODE_STARTING};
    const int32_t ids[] = {SOUND_WARP, SOUND_SHOT, SOUND_EXPLOSION, SOUND_THRUST, SOUND_EXTRA_LIFE, SOUND_THRUST_OFF};
    for (int32_t mode : modes) {
        world.gameMode = mode;
        for (int32_t id : ids) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " id " << id);
            playSound(id, 0, 31);
            playSound(id, 1, 31);
            // The value must stay exactly 1: a thrust request from ship 1 would make it 3, and a
            // thrust-off for ship 0 would clear it.
            EXPECT_EQ(thrustRequests, 1u);
            EXPECT_EQ(soundChannels[0].position, sampleStart(SOUND_THRUST));
            EXPECT_EQ(soundChannels[0].volume, 20);
            EXPECT_EQ(soundChannels[2].volume, 10);
            EXPECT_EQ(soundChannels[1].position, nullptr);
            EXPECT_EQ(soundChannels[3].position, nullptr);
        }
    }
    // The tune itself goes through, and a playing channel 0 only changes volume.
    playSound(SOUND_TITLE_TUNE, 0, 31);
    EXPECT_EQ(soundChannels[0].position, sampleStart(SOUND_THRUST));
    EXPECT_EQ(soundChannels[0].volume, 31);
    // Channel 0 has to be idle before the tune's own sample can start. Its loopStart is then the
    // start of the sample, so the tune repeats as a whole.
    playSound(SOUND_STOP_ALL, 0, 31);
    playSound(SOUND_TITLE_TUNE, 0, 31);
    EXPECT_EQ(soundChannels[0].position, sampleStart(SOUND_TITLE_TUNE));
    EXPECT_EQ(soundChannels[0].loopStart, sampleStart(SOUND_TITLE_TUNE));
}

TEST_F(EventsTest, distanceGivesTheVolume) {
    struct Case {
        float listenerX, listenerZ, x, z;
        // The volume is 31 up to a distance of 128, then drops by (distance - 128) * 31 / 4096,
        // rounded down, but not below 7. At 1000 that is 872 * 31 / 4096 = 6, giving 25; at 4000
        // the drop would be 29, so the 7 holds.
        int32_t volume;
    } cases[] = {
        {0, 0, 100, 0, 31},
        {0, 0, 128, 0, 31},
        {0, 0, 0, 1000, 25},
        {0, 0, 4000, 0, 7},
        {0, 0, 4096, 4096, 7},                // the farthest point of the field
        {4000, 0, -4000, 0, 31},              // 192 across the edge, not 8000 across the field
        {0, -4050, 0, 4050, 31},
        {4000, 0, -3000, 0, 23},              // 1192 across the edge
        {3000, 3000, -3000, -3000, 9},        // 3100 across both edges
        {100, 100, 100 + 8192, 100 - 8192, 31},  // an unfolded position
        // A step is 4096 / 31 units beyond the first 128: 2642 * 31 lies just
        // below 20 * 4096, 2643 * 31 just above it, so one unit more is one
        // step quieter.
        {0, 0, 128 + 2642, 0, 12},
        {0, 0, 128 + 2643, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.z << ") from (" << c.listenerX << ", "
                                        << c.listenerZ << ")");
        // Without this stop the channel would keep the louder volume of an earlier case: the 25 of
        // the third case could not replace the 31 of the second.
        playSound(SOUND_STOP_ALL, 0, 31);
        world.ships[0].x = c.listenerX;
        world.ships[0].z = c.listenerZ;
        playSoundAt(SOUND_EXPLOSION, 0, c.x, c.z);
        EXPECT_EQ(soundChannels[3].volume, c.volume);
        EXPECT_EQ(soundChannels[3].position, sampleStart(SOUND_EXPLOSION));
    }
}

TEST_F(EventsTest, unusablePositionsPlayAtTheFarthestVolume) {
    // NaN and the infinities have no usable distance, and 1e30 is finite but far outside the range
    // of a 32-bit integer. The sound still plays in each case, only at the lowest distance volume.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f};
    for (float v : bad) {
        SCOPED_TRACE(v);
        playSound(SOUND_STOP_ALL, 0, 31);
        playSoundAt(SOUND_SHOT, 0, v, 0);
        EXPECT_EQ(soundChannels[2].volume, 7);
        // Clears the 7 left by the bad source position, so that the next check sees the result of
        // the bad listener position alone.
        playSound(SOUND_STOP_ALL, 0, 31);
        world.ships[0].z = v;
        playSoundAt(SOUND_SHOT, 0, 0, 0);
        EXPECT_EQ(soundChannels[2].volume, 7);
        // The ship must be back at a usable position before the next value, or its source test
        // would run with a bad listener too.
        world.ships[0].z = 0;
    }
}

TEST_F(EventsTest, badRequestsChangeNothing) {
    playSound(SOUND_SHOT, 0, 10);
    // The last entry is the smallest 32-bit integer, written as a subtraction because 2147483648
    // itself does not fit an int.
    const int32_t ids[] = {-2, -3, -5, 6, 7, 1000, -2147483647 - 1};
    for (int32_t id : ids) playSound(id, 0, 31);
    EXPECT_EQ(soundChannels[2].volume, 10);
    for (int32_t c : {0, 1, 3}) EXPECT_EQ(soundChannels[c].position, nullptr);
    EXPECT_EQ(thrustRequests, 0u);
    // A player number or volume out of range does not drop the request: 99 is played as 31. The
    // request with -8 below is too quiet to change that.
    playSound(SOUND_EXPLOSION, 5, 99);
    EXPECT_EQ(soundChannels[3].volume, 31);
    playSound(SOUND_EXPLOSION, -3, -8);
    EXPECT_EQ(soundChannels[3].volume, 31);
    // A sample without bytes must leave its channel idle, as there is nothing to read between its
    // start and its end.
    setSampleLength(SOUND_WARP, 0);
    playSound(SOUND_WARP, 0, 31);
    EXPECT_EQ(soundChannels[1].position, nullptr);
    playOutAndPump();
    EXPECT_EQ(written.size(), 2u);
}

// One tick of play as the frame runs it: volume reset, local ship, other ship.
void engineTick(bool localThrusts, bool otherThrusts, float otherX) {
    // Quieter requests do not lower a channel's volume, so last tick's level has to be cleared
    // first. The channel keeps its position at volume 0, which lets the engine sound run on while
    // this tick's ships set the new level.
    setLoopVolume(0);
    if (localThrusts) {
        playSoundAt(SOUND_THRUST, 0, world.ships[0].x, world.ships[0].z);
    } else {
        // Gives up this ship's bit only. The channel stops when no bit is left, so a ship that is
        // still thrusting keeps the engine running.
        playSound(SOUND_THRUST_OFF, 0, 0);
    }
    if (otherThrusts) {
        playSoundAt(SOUND_THRUST, 1, otherX, 0);
    } else {
        playSound(SOUND_THRUST_OFF, 1, 0);
    }
}

TEST_F(EventsTest, engineVolumeFollowsTheLouderThrustingShip) {
    // The local ship asks for 31 first and the other ship's 7 cannot lower it. In the next ticks
    // the other ship is alone and sets 25 at a distance of 1000, then 7 at 4000.
    engineTick(true, true, 4000);
    EXPECT_EQ(soundChannels[0].volume, 31);
    EXPECT_EQ(thrustRequests, 3u);
    engineTick(false, true, 1000);
    EXPECT_EQ(soundChannels[0].volume, 25);
    engineTick(false, true, 4000);
    EXPECT_EQ(soundChannels[0].volume, 7);
    EXPECT_EQ(soundChannels[0].position, sampleStart(SOUND_THRUST)) << "runs on, never restarted";
    engineTick(false, false, 0);
    EXPECT_EQ(thrustRequests, 0u);
    EXPECT_EQ(soundChannels[0].position, nullptr);
}

TEST_F(EventsTest, engineHandOverBetweenShips) {
    struct Case {
        const char* name;
        bool localBefore, otherBefore, localAfter, otherAfter;
        // The order inside engineTick decides this. When the local ship stops, no bit is left for
        // a moment, so the channel stops and the other ship starts it afresh. The other way round,
        // the local ship adds its bit before the other's is cleared, and the sample runs on.
        bool restarts;
    } cases[] = {
        {"local stops as other starts", true, false, false, true, true},
        {"other stops as local starts", false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        engineTick(c.localBefore, c.otherBefore, 500);
        pumpAudio();
        ASSERT_EQ(written.size(), 2u);
        engineTick(c.localAfter, c.otherAfter, 500);
        ASSERT_NE(thrustRequests, 0u);
        pumpBuffers(1);
        int32_t from = c.restarts ? 0 : 2 * WAVE_BUFFER_BYTES;
        // Taken from the channel because the volume depends on who thrusts: the local ship gives
        // 31, the other one at 500 gives 29. This test is about the position in the sample.
        int32_t volume = soundChannels[0].volume;
        for (int32_t k = 0; k < WAVE_BUFFER_BYTES; k++) {
            ASSERT_EQ(written[2][k], mixedByte(testSampleByte(from + k), volume)) << k;
        }
    }
}

}  // namespace
