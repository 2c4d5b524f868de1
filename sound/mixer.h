// The four-channel mixer feeding two alternating wave buffers.
#pragma once
#include <cstdint>

constexpr int32_t SOUND_CHANNELS = 4;
constexpr int32_t WAVE_BUFFER_BYTES = 1280;

struct SoundChannel {
    const uint8_t* position;   // next byte to play; null when idle
    const uint8_t* end;        // one past the last byte
    const uint8_t* loopStart;  // where to go on at end; null plays once
    int32_t volume;            // 0..31
};

extern SoundChannel soundChannels[SOUND_CHANNELS];
extern int16_t volumeTable[32][256];

void openAudio();
// Refills and queues whichever wave buffer the device has finished.
void pumpAudio();
void closeAudio();
void setLoopVolume(int32_t volume);
bool fillWaveBuffer(int32_t which);
void mixChannel(int16_t* accumulator, int32_t n, const int16_t* row, const uint8_t* bytes);
void buildVolumeTable();
