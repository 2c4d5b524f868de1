// The game-mode machine, the title sequence and game set-up.
#pragma once
#include <cstdint>

#include "core/world.h"

extern uint32_t modeTimer;

void startGame();
// Once per frame after the status line: advances the title sequence and,
// outside play, lays the current title picture over the frame.
void stepGameMode();
