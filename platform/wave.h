// Platform service: 11025 Hz mono unsigned 8-bit wave output with two buffers.
#pragma once
#include <cstdint>

constexpr int32_t WAVE_SAMPLE_RATE = 11025;
constexpr int32_t WAVE_BUFFER_COUNT = 2;

// openAudio: opens the first output device. False when there is none; the
// game then never calls the other functions.
bool waveOpen();

// pumpAudio: true when buffer index (0 or 1) is free to be filled again: never
// written yet, or played to the end by the device.
bool waveBufferDone(int32_t index);

// pumpAudio: queues bytes of buffer index for playing; the buffer counts as
// busy until the device has consumed it. At most the two buffers are queued.
void waveWrite(int32_t index, const uint8_t* bytes, int32_t count);

// closeAudio: stops playing and hands back both buffers (both count as done).
void waveReset();

// closeAudio: releases the device.
void waveClose();
