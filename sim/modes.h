// The game-mode machine, the title sequence and game set-up.
#pragma once
#include <cstdint>

#include "core/world.h"

extern uint32_t modeTimer;

// The simulation's own records as at process start (tests): the generator,
// the computer pilot and the mode timer. The world is core's (resetCoreState).
void resetSimState();
// Start-up: the high score kept from the last run becomes the world's.
void takeKeptHighScore(uint32_t score);

void startGame();
// Once per frame after the status line: advances the title sequence and,
// outside play, asks for the current title picture in titleRequest (which is
// left without a picture otherwise). Fades are asked for with requestFade.
void stepGameMode();
