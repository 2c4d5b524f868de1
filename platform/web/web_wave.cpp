// Web wave output: the two buffers as Web Audio buffers, played back to back.
#include "platform/wave.h"
#include "platform/web/web.h"

// Audio exists where the browser has Web Audio; it is heard from the first
// key press on, and until then buffers are paced silently in real time.
bool waveOpen() { return zorWebWaveOpen() != 0; }

bool waveBufferDone(int32_t index) {
    if (index < 0 || index >= WAVE_BUFFER_COUNT) return false;
    return zorWebWaveDone(index) != 0;
}

// A busy buffer or a closed output refuses the write.
void waveWrite(int32_t index, const uint8_t* bytes, int32_t count) {
    if (index < 0 || index >= WAVE_BUFFER_COUNT || bytes == nullptr || count <= 0) return;
    zorWebWaveWrite(index, bytes, count, WAVE_SAMPLE_RATE);
}

void waveReset() { zorWebWaveReset(); }

void waveClose() { zorWebWaveClose(); }
