// The computer pilot.
#pragma once
#include <cstdint>

#include "core/controls.h"

struct PilotState {
    int32_t holdCounter;
    uint8_t pattern;
    int32_t lastTargetKey;
};

extern PilotState pilotState;

// Flies ship player for one tick with pilotControls. handicap 1 shortens the
// look-ahead by 64 ticks (the attract world's ship 1).
void pilotTick(int32_t player, int32_t handicap);
// The current steering pattern (a new one after a random hold), plus FIRE when
// a target not aimed at before lies on a shot's path.
ControlBits pilotControls(int32_t player, int32_t handicap);
// The first live rock slot a shot fired now would meet within length ticks
// (at most 256), else 1000 + the other ship's number when it would meet it,
// else -1.
int32_t pilotLookAhead(int32_t player, int32_t length);
