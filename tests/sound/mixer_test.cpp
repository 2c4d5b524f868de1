// Mixer tests: the volume table, 16-bit mixing, buffer filling and the wave output it drives.
#include <cstring>

#include "sound_fixture.h"

namespace {

using MixerTest = SoundTest;

TEST_F(MixerTest, volumeTableFollowsItsFormula) {
    struct Case {
        // An entry is level * 80 * s / 31, with s the byte read as signed and the quotient cut
        // towards zero. Level 1 with byte 255 gives -80 / 31 = -2, and level 16 with byte 64 gives
        // 81920 / 31 = 2642.
        int32_t level, byte, entry;
    } cases[] = {
        {31, 128, -10240}, {31, 127, 10160}, {31, 0, 0}, {31, 255, -80},
        {1, 1, 2},         {1, 128, -330},   {1, 255, -2}, {16, 64, 2642},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(volumeTable[c.level][c.byte], c.entry) << "level " << c.level << " byte " << c.byte;
    }
    // Level 0 must add nothing for any byte, so that a channel at volume 0 can be mixed like the
    // others and stay silent.
    for (int32_t b = 0; b < 256; b++) EXPECT_EQ(volumeTable[0][b], 0) << b;
}

TEST_F(MixerTest, mixChannelWrapsInSixteenBitsAndCountZeroAddsNothing) {
    int16_t accumulator[3] = {30000, -30000, 7};
    const int16_t* row = volumeTable[31];
    const uint8_t bytes[3] = {127, 128, 1};
    // Only the first two entries may change. The third has a sample byte waiting, so a count taken
    // one too far would turn its 7 into 87.
    mixChannel(accumulator, 2, row, bytes);
    // 40160 does not fit sixteen bits and comes out as -25376; the negative sum on the next line
    // wraps the other way, to 25296.
    EXPECT_EQ(accumulator[0], static_cast<int16_t>(30000 + 10160 - 65536));
    EXPECT_EQ(accumulator[1], static_cast<int16_t>(-30000 - 10240 + 65536));
    EXPECT_EQ(accumulator[2], 7);
    mixChannel(accumulator, 0, row, bytes);
    EXPECT_EQ(accumulator[2], 7);
}

TEST_F(MixerTest, fourLoudChannelsWrapInsteadOfSaturating) {
    // The samples already point at these arrays, so overwriting the bytes is enough and the
    // lengths stay as they are.
    for (int32_t id = 0; id < 4; id++) fillSample(id, 127);
    for (int32_t id = 0; id < 4; id++) playSound(id, 0, 31);
    pumpAudio();
    ASSERT_EQ(written.size(), 2u);
    // 4 * 10160 = 40640 wraps to -24896 (0x9EC0): high byte 0x9E, made unsigned 0x1E.
    for (uint8_t b : written[0]) ASSERT_EQ(b, 0x1E);
}

TEST_F(MixerTest, silenceQueuesNothingAndTheNextSoundGoesOutAtTheNextPump) {
    // Idle pumps must not queue silent buffers, as a new sound would have to wait behind them. The
    // shot is therefore expected in the very first buffer written.
    for (int32_t k = 0; k < 4; k++) playOutAndPump();
    EXPECT_TRUE(written.empty());
    fillSample(SOUND_SHOT, 64);
    playSound(SOUND_SHOT, 0, 31);
    pumpAudio();
    ASSERT_FALSE(written.empty());
    ASSERT_EQ(written[0].size(), static_cast<size_t>(WAVE_BUFFER_BYTES));
    EXPECT_EQ(written[0][0], 0x94);  // 64 * 80 = 0x1400
}

TEST_F(MixerTest, twoFreeBuffersAreRefilledInOrderZeroThenOne) {
    playSound(SOUND_EXPLOSION, 0, 31);
    pumpAudio();
    ASSERT_EQ(written.size(), 2u);
    // The record holds copies, so comparing them with the output buffers' own memory shows which
    // buffer each write came from.
    EXPECT_EQ(0, std::memcmp(waveBufferBytes(0), written[0].data(), WAVE_BUFFER_BYTES));
    EXPECT_EQ(0, std::memcmp(waveBufferBytes(1), written[1].data(), WAVE_BUFFER_BYTES));
    EXPECT_EQ(written[0][5], mixedByte(testSampleByte(5), 31));
    // 1285 % 127 is 15, while the first buffer has 5 at the same place. The second buffer thus
    // goes on where the first ended and does not repeat it.
    EXPECT_EQ(written[1][5], mixedByte(testSampleByte(1280 + 5), 31));

    // Both played out: the next pump again fills 0 before 1.
    headlessAdvanceClock(2 * BUFFER_PLAY_MS);
    pumpAudio();
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(0, std::memcmp(waveBufferBytes(0), written[2].data(), WAVE_BUFFER_BYTES));
    EXPECT_EQ(written[2][0], mixedByte(testSampleByte(2560), 31));
}

TEST_F(MixerTest, busyBuffersAreLeftAlone) {
    playSound(SOUND_EXPLOSION, 0, 31);
    pumpAudio();
    // A pump that finds both buffers busy must not move the channel either, or the bytes it passed
    // over would never be heard.
    const uint8_t* position = soundChannels[3].position;
    pumpAudio();
    // 115 ms is just short of the 116.1 ms a buffer takes to play, so even the first one is still
    // in use.
    headlessAdvanceClock(BUFFER_PLAY_MS - 2);
    pumpAudio();
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(soundChannels[3].position, position);
}

// A once-only sample ending at 1000 bytes leaves the rest of the buffer to the
// other channels, or to silence; a volume-0 channel is silent but still advances.
TEST_F(MixerTest, onceOnlySampleEndsMidBuffer) {
    struct Case {
        const char* name;
        int32_t shotVolume;
        bool explosionToo;
        // One channel of byte 64 at volume 31 gives 0x1400, which goes out as 0x94. Two add up to
        // 0x2800 and go out as 0xA8, and silence is 0x80. At volume 0 the shot adds nothing, so
        // the explosion alone is heard on both sides of byte 1000.
        uint8_t head, tail;  // output bytes before and after 1000
    } cases[] = {
        {"alone", 31, false, 0x94, 0x80},
        {"over an explosion", 31, true, 0xA8, 0x94},
        {"at volume 0", 0, true, 0x94, 0x94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fillSample(SOUND_SHOT, 64);
        fillSample(SOUND_EXPLOSION, 64);
        setSampleLength(SOUND_SHOT, 1000);
        playSound(SOUND_SHOT, 0, c.shotVolume);
        if (c.explosionToo) playSound(SOUND_EXPLOSION, 0, 31);
        pumpAudio();
        ASSERT_GE(written.size(), 1u);
        for (int32_t k = 0; k < WAVE_BUFFER_BYTES; k++) ASSERT_EQ(written[0][k], k < 1000 ? c.head : c.tail) << k;
        // The channel is freed in the buffer where its sample ends, at volume 0 as well.
        EXPECT_EQ(soundChannels[2].position, nullptr);
        // With the shot alone no channel is left for the second buffer, so it is not queued.
        EXPECT_EQ(written.size(), c.explosionToo ? 2u : 1u);
    }
}

// Channel 0 goes on from loopStart inside the buffer that reaches the end; with
// exactly 1280 bytes left nothing comes from loopStart and position = loopStart.
TEST_F(MixerTest, loopingSampleGoesOnFromLoopStart) {
    struct Case {
        int32_t mode;
        uint32_t length;
        int32_t positionAfterSecond;  // offset from the sample start
    } cases[] = {
        {MODE_PLAYING, 2000, 560},
        {MODE_PLAYING, 2560, 0},
        {MODE_TITLE, 2000, 560},
        {MODE_TITLE, 2560, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " length " << c.length);
        SetUp();
        world.gameMode = c.mode;
        setSampleLength(SOUND_TITLE_TUNE, c.length);
        playSound(SOUND_TITLE_TUNE, 0, 31);
        pumpBuffers(3);
        // Three buffers take 3840 bytes: with length 2000 the channel has wrapped once and stands
        // at 1840, with 2560 it stands at 1280.
        EXPECT_EQ(soundChannels[0].position, sampleStart(0) + 3840 % c.length);
        ASSERT_GE(written.size(), 3u);
        int32_t index = 0;
        for (int32_t buffer = 0; buffer < 3; buffer++) {
            for (int32_t k = 0; k < WAVE_BUFFER_BYTES; k++) {
                uint8_t b = testSampleByte(index);
                // Modes from MODE_TUNE upwards copy channel 0 with just the top bit flipped, which
                // turns signed bytes into unsigned ones. The lower modes go through the volume
                // table, so the same byte comes out differently.
                uint8_t expected = c.mode >= MODE_TUNE ? b ^ 0x80 : mixedByte(b, 31);
                ASSERT_EQ(written[buffer][k], expected) << "buffer " << buffer << " byte " << k;
                // Follows the loop byte by byte: with length 2000 the second buffer reaches the
                // end after 720 bytes and takes its last 560 from the start again.
                index = (index + 1) % static_cast<int32_t>(c.length);
            }
            if (buffer == 1) {
                EXPECT_EQ(index, c.positionAfterSecond);
            }
        }
    }
}

TEST_F(MixerTest, titleScreenPlaysChannelZeroAloneUnmixedAndFreezesTheOthers) {
    playSound(SOUND_EXPLOSION, 0, 31);
    pumpAudio();
    // The first pump filled both buffers, so the explosion has moved on by 2560 bytes and must
    // stay there while the title screen lasts.
    const uint8_t* frozenAt = sampleStart(SOUND_EXPLOSION) + 2 * WAVE_BUFFER_BYTES;
    ASSERT_EQ(soundChannels[3].position, frozenAt);

    world.gameMode = MODE_TITLE;
    fillSample(SOUND_TITLE_TUNE, 200);
    playSound(SOUND_TITLE_TUNE, 0, 31);
    setLoopVolume(3);  // the title copy ignores the volume
    // The explosion's buffers are already in the record. Counting from here checks only what was
    // written on the title screen.
    size_t first = written.size();
    pumpBuffers(2);
    for (size_t w = first; w < written.size(); w++) {
        for (uint8_t b : written[w]) ASSERT_EQ(b, 200 ^ 0x80);
    }
    EXPECT_EQ(soundChannels[3].position, frozenAt);

    // Channel 0 idle on a title screen: nothing to queue, whatever else waits.
    stopChannel(soundChannels[0]);
    size_t before = written.size();
    playOutAndPump();
    EXPECT_EQ(written.size(), before);

    // Below the title modes the explosion goes on from where it was.
    world.gameMode = MODE_GAME_OVER;
    // Playing out first frees both output buffers, so the next write can come at once and stands
    // at index before.
    playOutAndPump();
    ASSERT_GT(written.size(), before);
    for (int32_t k = 0; k < WAVE_BUFFER_BYTES; k++) {
        ASSERT_EQ(written[before][k], mixedByte(testSampleByte(2 * WAVE_BUFFER_BYTES + k), 31)) << k;
    }
}

TEST_F(MixerTest, missingDeviceStaysSilentWithoutCrashing) {
    // The fixture has already opened a device. It has to be closed first, because the setting for
    // a missing one must be in place when openAudio runs.
    closeAudio();
    headlessSetWaveDevicePresent(false);
    openAudio();
    // Opening again put the game's own samples back, and the position check below needs the test
    // bytes.
    useTestSamples();
    world.gameMode = MODE_PLAYING;
    for (int32_t id = 0; id < SOUND_SAMPLE_COUNT; id++) playSound(id, 0, 31);
    // Title screens and play fill buffers in different ways, so both are pumped without a device.
    world.gameMode = MODE_TITLE;
    playSound(SOUND_TITLE_TUNE, 0, 31);
    for (int32_t k = 0; k < 10; k++) playOutAndPump();
    world.gameMode = MODE_PLAYING;
    for (int32_t k = 0; k < 10; k++) playOutAndPump();
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(soundChannels[2].position, sampleStart(SOUND_SHOT)) << "nothing advances without a device";
    // Closing again and pumping afterwards must both do nothing; the fixture's TearDown closes
    // once more.
    closeAudio();
    closeAudio();
    pumpAudio();
    EXPECT_TRUE(written.empty());
}

TEST_F(MixerTest, closedAudioPumpsNothing) {
    // The sound is requested before closing, so the empty record comes from the closed output and
    // not from idle channels.
    playSound(SOUND_EXPLOSION, 0, 31);
    closeAudio();
    playOutAndPump();
    EXPECT_TRUE(written.empty());
}

}  // namespace
