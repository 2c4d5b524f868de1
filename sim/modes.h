// The game-mode machine, the title sequence and game set-up.
#pragma once
#include <cstdint>

#include "core/world.h"

extern uint32_t modeTimer;

void startGame();
// Once per frame after the status line: advances the title sequence and,
// outside play, asks for the current title picture in titleRequest (which is
// left without a picture otherwise). Fades are asked for with requestFade.
void stepGameMode();
