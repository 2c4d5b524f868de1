// The four-channel mixer feeding two alternating wave buffers.
#pragma once
#include <cstdint>

constexpr int32_t SOUND_CHANNELS = 4;
constexpr int32_t WAVE_BUFFER_BYTES = 1280;
constexpr int32_t SOUND_VOLUME_LEVELS = 32;  // volumes 0..31, one volume table row each

struct SoundChannel {
    const uint8_t* position;   // next byte to play; null when idle
    const uint8_t* end;        // one past the last byte
    const uint8_t* loopStart;  // where to go on at end; null plays once
    int32_t volume;            // 0..31
};

extern SoundChannel soundChannels[SOUND_CHANNELS];
// Entry [L][b] = L * 80 * s / 31, s the byte b read as signed 8-bit.
extern int16_t volumeTable[SOUND_VOLUME_LEVELS][256];

// Start-up: idles the channels, loads the sample table, opens the device.
// Without a device the game stays silent.
void openAudio();
// Refills and queues whichever wave buffer the device has finished.
void pumpAudio();
// Exit: stops and releases the device; nothing happens if it never opened.
void closeAudio();
// Every tick in play, before the local ship: channel 0's volume.
void setLoopVolume(int32_t volume);
// The master volume on finished output bytes (128 is silence): each
// sample's distance from silence times volume / VOLUME_FULL, truncated
// toward silence. Full volume leaves the bytes as they are.
void scaleToVolume(uint8_t* bytes, int32_t n, int32_t volume);
// Fills buffer which (0 or 1); false when nothing was put into it.
bool fillWaveBuffer(int32_t which);
// The bytes of wave buffer which (0 or 1) as last filled.
const uint8_t* waveBufferBytes(int32_t which);
// accumulator[k] += row[bytes[k]] for k < n, wrapping in 16 bits.
void mixChannel(int16_t* accumulator, int32_t n, const int16_t* row, const uint8_t* bytes);
void buildVolumeTable();
// Idles one channel.
void stopChannel(SoundChannel& channel);
