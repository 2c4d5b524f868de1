// The master volume: full volume leaves the mixer's bytes as they are, lower
// levels scale every sample's distance from silence, mute writes silence.
#include "core/settings.h"
#include "sound_fixture.h"

namespace {

using VolumeTest = SoundTest;

struct VolumeCase {
    int32_t volume;
    uint8_t in, out;
};

TEST_F(VolumeTest, scaleToVolumeMovesSamplesTowardsSilence) {
    // A byte becomes 128 + (byte - 128) * volume / VOLUME_FULL, cut towards zero, so at level 4
    // both 127 and 129 land on 128. Levels out of range are held to the nearest end: -3 acts as
    // mute and 99 as full.
    const VolumeCase cases[] = {
        {VOLUME_FULL, 0, 0},  {VOLUME_FULL, 255, 255}, {VOLUME_FULL, 129, 129}, {4, 0, 64},   {4, 255, 191},
        {4, 129, 128},        {4, 127, 128},           {4, 126, 127},           {4, 128, 128}, {1, 0, 112},
        {1, 255, 143},        {0, 0, 128},             {0, 255, 128},           {-3, 0, 128},  {99, 7, 7},
    };
    for (const VolumeCase& c : cases) {
        uint8_t b = c.in;
        scaleToVolume(&b, 1, c.volume);
        EXPECT_EQ(b, c.out) << "volume " << c.volume << " byte " << int(c.in);
    }
    for (int32_t volume = 0; volume <= VOLUME_FULL; volume++) {
        uint8_t ramp[256];
        for (int32_t k = 0; k < 256; k++) ramp[k] = static_cast<uint8_t>(k);
        scaleToVolume(ramp, 256, volume);
        // Scaling may merge neighbouring bytes but must not swap their order. At level 1 the bytes
        // 121 to 135 all become 128, hence the test for less or equal.
        for (int32_t k = 1; k < 256; k++) ASSERT_LE(ramp[k - 1], ramp[k]) << "volume " << volume << " at " << k;
    }
}

// The mixed play sound and the title tune alike go out at the set level.
TEST_F(VolumeTest, pumpedBuffersFollowTheSettings) {
    struct Case {
        int32_t volume, muted;
        int32_t mode;
    };
    const Case cases[] = {{VOLUME_FULL, 0, MODE_PLAYING}, {4, 0, MODE_PLAYING}, {4, 1, MODE_PLAYING},
                          {VOLUME_FULL, 0, MODE_TITLE},   {2, 0, MODE_TITLE},   {VOLUME_FULL, 1, MODE_TITLE}};
    for (const Case& c : cases) {
        SetUp();
        world.gameMode = c.mode;
        // Set after SetUp and before the pump, because the level is applied when a buffer is
        // filled.
        settings.volume = c.volume;
        settings.muted = c.muted;
        bool title = c.mode == MODE_TITLE;
        playSound(title ? SOUND_TITLE_TUNE : SOUND_EXPLOSION, 0, 31);
        pumpBuffers(1);
        // Mute wins over the level, whatever it is set to.
        int32_t level = c.muted != 0 ? 0 : c.volume;
        for (int32_t k = 0; k < WAVE_BUFFER_BYTES; k++) {
            uint8_t full = title ? testSampleByte(k) ^ 0x80 : mixedByte(testSampleByte(k), 31);
            // The subtraction is done in int, so bytes below 128 keep a negative distance. For the
            // title tune at level 2, byte 10 goes out as 138 at full volume and as 128 + 10 * 2 /
            // 8 = 130 here.
            uint8_t expected = static_cast<uint8_t>(128 + (full - 128) * level / VOLUME_FULL);
            ASSERT_EQ(written[0][k], expected) << "volume " << c.volume << " muted " << c.muted << " at " << k;
        }
        TearDown();
    }
    // SetUp and TearDown do not assign the settings themselves, so the last case's mute is undone
    // here for the tests that follow.
    settings = DEFAULT_SETTINGS;
}

}  // namespace
