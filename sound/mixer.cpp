// The four-channel mixer: channels into a 16-bit accumulator, then into the two wave buffers.
#include "sound/mixer.h"

#include "platform/wave.h"
#include "core/settings.h"
#include "core/world.h"
#include "sound/events.h"

SoundChannel soundChannels[SOUND_CHANNELS];
int16_t volumeTable[SOUND_VOLUME_LEVELS][256];

namespace {

// Unsigned 8-bit output, 128 is silence.
uint8_t waveBuffers[WAVE_BUFFER_COUNT][WAVE_BUFFER_BYTES];
int16_t mixAccumulator[WAVE_BUFFER_BYTES];
// Our own flag: without a device the done flags of the buffers are never looked at.
bool audioOpen;

// Hands out the channel's next stretch of at most wanted contiguous bytes and
// moves the channel past it. At the sample's end it goes on from loopStart, or
// goes idle when there is none (or the loop would be empty). Every call either
// returns at least one byte or leaves the channel idle, so callers' loops end.
int32_t takeStretch(SoundChannel& channel, int32_t wanted, const uint8_t** bytes) {
    const uint8_t* position = channel.position;
    int32_t left = channel.end > position ? static_cast<int32_t>(channel.end - position) : 0;
    int32_t n = left < wanted ? left : wanted;
    *bytes = position;
    if (n < left) {
        channel.position = position + n;
    } else if (channel.loopStart != nullptr && channel.loopStart < channel.end) {
        channel.position = channel.loopStart;
    } else {
        stopChannel(channel);
    }
    return n;
}

// Title screens: channel 0 alone, at full scale, signed bytes made unsigned.
bool copyTitleChannel(uint8_t* out) {
    SoundChannel& channel = soundChannels[0];
    if (channel.position == nullptr) return false;
    int32_t k = 0;
    while (k < WAVE_BUFFER_BYTES && channel.position != nullptr) {
        const uint8_t* bytes;
        int32_t n = takeStretch(channel, WAVE_BUFFER_BYTES - k, &bytes);
        for (int32_t i = 0; i < n; i++) out[k + i] = bytes[i] ^ 0x80;
        k += n;
    }
    for (; k < WAVE_BUFFER_BYTES; k++) out[k] = 0x80;
    return true;
}

bool mixChannels(uint8_t* out) {
    bool anyActive = false;
    for (SoundChannel& channel : soundChannels) {
        if (channel.position == nullptr) continue;
        if (!anyActive) {
            for (int16_t& sum : mixAccumulator) sum = 0;
            anyActive = true;
        }
        int32_t volume = channel.volume;
        if (volume < 0) volume = 0;
        if (volume >= SOUND_VOLUME_LEVELS) volume = SOUND_VOLUME_LEVELS - 1;
        const int16_t* row = volumeTable[volume];
        int32_t k = 0;
        while (k < WAVE_BUFFER_BYTES && channel.position != nullptr) {
            const uint8_t* bytes;
            int32_t n = takeStretch(channel, WAVE_BUFFER_BYTES - k, &bytes);
            mixChannel(mixAccumulator + k, n, row, bytes);
            k += n;
        }
    }
    if (!anyActive) return false;
    // Output byte = high byte of the sum, moved by 128 into unsigned form.
    for (int32_t k = 0; k < WAVE_BUFFER_BYTES; k++) {
        out[k] = static_cast<uint8_t>((static_cast<uint16_t>(mixAccumulator[k]) >> 8) ^ 0x80);
    }
    return true;
}

}  // namespace

void scaleToVolume(uint8_t* bytes, int32_t n, int32_t volume) {
    if (volume >= VOLUME_FULL) return;
    if (volume < 0) volume = 0;
    for (int32_t k = 0; k < n; k++) {
        int32_t s = static_cast<int32_t>(bytes[k]) - 128;
        bytes[k] = static_cast<uint8_t>(128 + s * volume / VOLUME_FULL);
    }
}

void stopChannel(SoundChannel& channel) {
    channel.position = nullptr;
    channel.end = nullptr;
    channel.loopStart = nullptr;
}

void buildVolumeTable() {
    for (int32_t level = 0; level < SOUND_VOLUME_LEVELS; level++) {
        for (int32_t b = 0; b < 256; b++) {
            int32_t s = b < 128 ? b : b - 256;
            volumeTable[level][b] = static_cast<int16_t>(level * 80 * s / 31);
        }
    }
}

void mixChannel(int16_t* accumulator, int32_t n, const int16_t* row, const uint8_t* bytes) {
    for (int32_t k = 0; k < n; k++) {
        uint16_t sum = static_cast<uint16_t>(static_cast<uint16_t>(accumulator[k]) +
                                             static_cast<uint16_t>(row[bytes[k]]));
        accumulator[k] = static_cast<int16_t>(sum);
    }
}

bool fillWaveBuffer(int32_t which) {
    if (which < 0 || which >= WAVE_BUFFER_COUNT) return false;
    uint8_t* out = waveBuffers[which];
    if (world.gameMode >= MODE_TUNE) return copyTitleChannel(out);
    return mixChannels(out);
}

const uint8_t* waveBufferBytes(int32_t which) {
    return waveBuffers[which >= 0 && which < WAVE_BUFFER_COUNT ? which : 0];
}

void openAudio() {
    for (SoundChannel& channel : soundChannels) stopChannel(channel);
    loadSoundSamples();
    if (!waveOpen()) return;
    waveReset();
    audioOpen = true;
    buildVolumeTable();
}

// A buffer left empty keeps its done flag, so the next sound goes out at the next call.
void pumpAudio() {
    if (!audioOpen) return;
    for (int32_t which = 0; which < WAVE_BUFFER_COUNT; which++) {
        if (waveBufferDone(which) && fillWaveBuffer(which)) {
            scaleToVolume(waveBuffers[which], WAVE_BUFFER_BYTES, outputVolume());
            waveWrite(which, waveBuffers[which], WAVE_BUFFER_BYTES);
        }
    }
}

void closeAudio() {
    if (!audioOpen) return;
    waveReset();
    waveClose();
    audioOpen = false;
}

void setLoopVolume(int32_t volume) { soundChannels[0].volume = volume; }
