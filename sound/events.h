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

extern uint32_t thrustRequests;  // bit n: player n wants channel 0

void playSound(int32_t id, int32_t player, int32_t volume);
void playSoundAt(int32_t id, int32_t player, float x, float z);
