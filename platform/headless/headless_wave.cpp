// Headless wave output: every write goes to the sink, and a buffer plays for its real duration on the backend clock.
#include "platform/headless/headless.h"
#include "platform/headless/internal.h"
#include "platform/wave.h"

namespace {

bool devicePresent = true;
bool deviceOpen;
HeadlessWaveSink waveSink;

// Buffers play one after the other: a written buffer starts when the previous
// one ends, or at once when the device has run dry.
bool bufferQueued[WAVE_BUFFER_COUNT];
uint64_t bufferEndUs[WAVE_BUFFER_COUNT];
uint64_t playbackEndUs;

uint64_t durationUs(int32_t count) {
    return static_cast<uint64_t>(count) * 1000000u / static_cast<uint64_t>(WAVE_SAMPLE_RATE);
}

}  // namespace

bool waveOpen() {
    deviceOpen = devicePresent;
    for (bool& queued : bufferQueued) queued = false;
    playbackEndUs = headlessNowUs();
    return deviceOpen;
}

bool waveBufferDone(int32_t index) {
    if (index < 0 || index >= WAVE_BUFFER_COUNT) return false;
    if (bufferQueued[index] && headlessNowUs() >= bufferEndUs[index]) bufferQueued[index] = false;
    return !bufferQueued[index];
}

// A busy buffer or a closed device refuses the write.
void waveWrite(int32_t index, const uint8_t* bytes, int32_t count) {
    if (!deviceOpen || index < 0 || index >= WAVE_BUFFER_COUNT || bytes == nullptr || count <= 0) return;
    if (!waveBufferDone(index)) return;
    if (waveSink != nullptr) waveSink(bytes, count);
    uint64_t now = headlessNowUs();
    uint64_t start = playbackEndUs > now ? playbackEndUs : now;
    playbackEndUs = start + durationUs(count);
    bufferEndUs[index] = playbackEndUs;
    bufferQueued[index] = true;
}

void waveReset() {
    for (bool& queued : bufferQueued) queued = false;
    playbackEndUs = headlessNowUs();
}

void waveClose() {
    waveReset();
    deviceOpen = false;
}

void headlessSetWaveSink(HeadlessWaveSink sink) { waveSink = sink; }

void headlessSetWaveDevicePresent(bool present) { devicePresent = present; }
