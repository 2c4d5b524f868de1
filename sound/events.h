// Sound events: channel rules, the engine requests and distance volumes.
#pragma once
#include <cstdint>

enum SoundId : int32_t {
    SOUND_STOP_ALL = -1,
    SOUND_THRUST_OFF = -4,
    SOUND_TITLE_TUNE = 0,
    SOUND_WARP = 1,
    SOUND_SHOT = 2,
    SOUND_EXPLOSION = 3,
    SOUND_THRUST = 4,
    SOUND_EXTRA_LIFE = 5,
};

constexpr int32_t SOUND_SAMPLE_COUNT = 6;  // sample k is played for sound id k

// A decoded sample as the mixer plays it.
struct SoundSample {
    const uint8_t* start;
    uint32_t length;
};

// Filled from the embedded samples by openAudio; tests may point an id elsewhere.
extern SoundSample soundSamples[SOUND_SAMPLE_COUNT];
extern uint32_t thrustRequests;  // bit n: player n wants channel 0

constexpr int32_t FULL_VOLUME = 31;  // the loudest of the volumes 0..31

void loadSoundSamples();
// volume 0..31; ids and their channels as in SoundId. Also works without a device.
void playSound(int32_t id, int32_t player, int32_t volume);
// Volume from the wrapped distance between (x, z) and ship 0.
void playSoundAt(int32_t id, int32_t player, float x, float z);
