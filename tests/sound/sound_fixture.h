// Test fixture for the sound unit: fresh mixer, world and headless wave output, with every written buffer recorded.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "sim/modes.h"
#include "core/world.h"
#include "sound/events.h"
#include "sound/mixer.h"

// One wave buffer plays for 1280 / 11025 s, just over 116 ms.
constexpr uint32_t BUFFER_PLAY_MS = 117;
constexpr int32_t TEST_SAMPLE_BYTES = 8000;

// Byte k of every test sample is k modulo 127: the bytes show where in the
// sample a buffer started (1280 = 10 * 127 + 10).
inline uint8_t testSampleByte(int32_t k) { return static_cast<uint8_t>(k % 127); }

// What the mixer makes of sample byte b on one channel at the given volume.
inline uint8_t mixedByte(uint8_t b, int32_t volume) {
    int32_t s = b < 128 ? b : b - 256;
    int32_t sum = volume * 80 * s / 31;
    return static_cast<uint8_t>(((static_cast<uint32_t>(sum) & 0xFFFF) >> 8) ^ 0x80);
}

struct SoundTest : testing::Test {
    static inline std::vector<std::vector<uint8_t>> written;
    static inline uint8_t sampleBytes[SOUND_SAMPLE_COUNT][TEST_SAMPLE_BYTES];

    static void recordWrite(const uint8_t* bytes, int32_t count) { written.emplace_back(bytes, bytes + count); }

    void SetUp() override {
        closeAudio();
        resetWorld();
        world.gameMode = MODE_PLAYING;
        headlessSetFrameMs(16);
        headlessSetWaveDevicePresent(true);
        headlessSetWaveSink(recordWrite);
        openAudio();
        playSound(SOUND_STOP_ALL, 0, 31);
        useTestSamples();
        written.clear();
    }

    // openAudio loads the game's samples; this points every id at test bytes.
    static void useTestSamples() {
        for (int32_t id = 0; id < SOUND_SAMPLE_COUNT; id++) {
            for (int32_t k = 0; k < TEST_SAMPLE_BYTES; k++) sampleBytes[id][k] = testSampleByte(k);
            setSampleLength(id, TEST_SAMPLE_BYTES);
        }
    }

    void TearDown() override {
        closeAudio();
        headlessSetWaveSink(nullptr);
        headlessSetWaveDevicePresent(true);
    }

    static void setSampleLength(int32_t id, uint32_t length) { soundSamples[id] = {sampleBytes[id], length}; }
    static void fillSample(int32_t id, uint8_t value) {
        for (uint8_t& b : sampleBytes[id]) b = value;
    }
    static const uint8_t* sampleStart(int32_t id) { return sampleBytes[id]; }

    // Lets the device play out whatever is queued, then pumps once.
    static void playOutAndPump() {
        headlessAdvanceClock(2 * BUFFER_PLAY_MS);
        pumpAudio();
    }
    // Pumps (letting one buffer play out between pumps) until count more buffers were written.
    static void pumpBuffers(size_t count) {
        size_t target = written.size() + count;
        for (int32_t guard = 0; guard < 64 && written.size() < target; guard++) {
            pumpAudio();
            if (written.size() < target) headlessAdvanceClock(BUFFER_PLAY_MS);
        }
        ASSERT_GE(written.size(), target);
    }
};
