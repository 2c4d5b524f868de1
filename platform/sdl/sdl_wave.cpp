// SDL wave output in push mode: buffers are queued, and a buffer is done once the device has taken all its bytes.
#include <SDL.h>

#include <cstring>

#include "platform/wave.h"

namespace {

constexpr Uint16 DEVICE_CHUNK_SAMPLES = 512;  // about 46 ms per device pull

SDL_AudioDeviceID device;
bool audioStarted;

// The queued buffers in playing order, with their byte counts. SDL's queue
// drains from the front, so the bytes it has consumed so far free them in turn.
int32_t queuedOrder[WAVE_BUFFER_COUNT];
uint32_t queuedBytes[WAVE_BUFFER_COUNT];
int32_t queuedCount;

void forgetQueue() { queuedCount = 0; }

// Drops every buffer at the front of the queue whose bytes have all been consumed.
void retireConsumed() {
    if (device == 0) return;
    uint32_t total = 0;
    for (int32_t i = 0; i < queuedCount; i++) total += queuedBytes[i];
    uint32_t waiting = SDL_GetQueuedAudioSize(device);
    uint32_t consumed = waiting >= total ? 0 : total - waiting;
    while (queuedCount > 0 && queuedBytes[0] <= consumed) {
        consumed -= queuedBytes[0];
        for (int32_t i = 1; i < queuedCount; i++) {
            queuedOrder[i - 1] = queuedOrder[i];
            queuedBytes[i - 1] = queuedBytes[i];
        }
        queuedCount--;
    }
}

bool isQueued(int32_t index) {
    for (int32_t i = 0; i < queuedCount; i++)
        if (queuedOrder[i] == index) return true;
    return false;
}

}  // namespace

// SDL's dummy driver plays into nothing at no pace; the game is better off silent.
bool waveOpen() {
    if (device != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioStarted = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
        waveClose();
        return false;
    }
    SDL_AudioSpec wanted = {};
    wanted.freq = WAVE_SAMPLE_RATE;
    wanted.format = AUDIO_U8;
    wanted.channels = 1;
    wanted.samples = DEVICE_CHUNK_SAMPLES;
    wanted.callback = nullptr;  // push mode: SDL_QueueAudio
    SDL_AudioSpec obtained;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        waveClose();
        return false;
    }
    forgetQueue();
    SDL_PauseAudioDevice(device, 0);
    return true;
}

bool waveBufferDone(int32_t index) {
    if (index < 0 || index >= WAVE_BUFFER_COUNT) return false;
    retireConsumed();
    return !isQueued(index);
}

// A busy buffer or a missing device refuses the write.
void waveWrite(int32_t index, const uint8_t* bytes, int32_t count) {
    if (device == 0 || bytes == nullptr || count <= 0 || !waveBufferDone(index)) return;
    if (queuedCount == WAVE_BUFFER_COUNT) return;
    if (SDL_QueueAudio(device, bytes, static_cast<Uint32>(count)) != 0) return;
    queuedOrder[queuedCount] = index;
    queuedBytes[queuedCount] = static_cast<uint32_t>(count);
    queuedCount++;
}

void waveReset() {
    if (device != 0) SDL_ClearQueuedAudio(device);
    forgetQueue();
}

void waveClose() {
    if (device != 0) {
        SDL_ClearQueuedAudio(device);
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    forgetQueue();
    if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted = false;
}
