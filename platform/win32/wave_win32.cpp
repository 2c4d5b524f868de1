// Wave output through the multimedia system: two prepared headers whose done
// flags the mixer polls.
#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "platform/wave.h"

namespace {
// Plays 8-bit mono PCM by handing filled buffers to the wave device and polling for their return.
// After waveOpen, the caller waits until waveBufferDone is true for an index, then refills that
// buffer with waveWrite. The WHDR_DONE flag in each header carries the state: waveWrite clears it,
// and the system sets it when the buffer has been played.
constexpr int32_t BUFFER_BYTES = 1280;

HWAVEOUT waveDevice;
bool deviceOpen;
WAVEHDR headers[WAVE_BUFFER_COUNT];
char buffers[WAVE_BUFFER_COUNT][BUFFER_BYTES];
}  // namespace

bool waveOpen() {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = WAVE_SAMPLE_RATE;
    format.nAvgBytesPerSec = WAVE_SAMPLE_RATE;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    format.cbSize = 0;
    if (waveOutOpen(&waveDevice, 0, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    deviceOpen = true;
    waveOutReset(waveDevice);
    for (int32_t i = 0; i < WAVE_BUFFER_COUNT; i++) {
        headers[i] = {};
        headers[i].lpData = buffers[i];
        headers[i].dwBufferLength = BUFFER_BYTES;
        waveOutPrepareHeader(waveDevice, &headers[i], sizeof(WAVEHDR));
        // Set by hand because nothing has played yet; without it waveBufferDone would stay false
        // and no buffer would look free for the first write.
        headers[i].dwFlags |= WHDR_DONE;
    }
    return true;
}

bool waveBufferDone(int32_t index) {
    if (!deviceOpen || index < 0 || index >= WAVE_BUFFER_COUNT) return false;
    return (headers[index].dwFlags & WHDR_DONE) != 0;
}

void waveWrite(int32_t index, const uint8_t* bytes, int32_t count) {
    if (!deviceOpen || index < 0 || index >= WAVE_BUFFER_COUNT) return;
    if (count > BUFFER_BYTES) count = BUFFER_BYTES;
    std::memcpy(buffers[index], bytes, static_cast<size_t>(count));
    headers[index].dwBufferLength = static_cast<DWORD>(count);
    headers[index].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    waveOutWrite(waveDevice, &headers[index], sizeof(WAVEHDR));
}

void waveReset() {
    // Stops playback and hands every queued buffer back as done.
    if (deviceOpen) waveOutReset(waveDevice);
}

void waveClose() {
    if (!deviceOpen) return;
    // A header still queued cannot be unprepared, so waveReset belongs before waveClose.
    for (int32_t i = 0; i < WAVE_BUFFER_COUNT; i++) waveOutUnprepareHeader(waveDevice, &headers[i], sizeof(WAVEHDR));
    waveOutClose(waveDevice);
    deviceOpen = false;
}
