// The computer pilot.
#pragma once
#include <cstdint>

struct PilotState {
    int32_t holdCounter;
    uint8_t pattern;
    int32_t lastTargetKey;
};

extern PilotState pilotState;

void pilotTick(int32_t player, int32_t handicap);
uint8_t pilotControls(int32_t player, int32_t handicap);
int32_t pilotLookAhead(int32_t player, int32_t length);
