// The game-mode machine, the title sequence and game set-up.
#pragma once
#include <cstdint>

enum GameMode : int32_t {
    MODE_PLAYING = 0,
    MODE_GAME_OVER = 1,
    MODE_WHITE_HOLD = 5,
    MODE_TUNE = 10,
    MODE_RELEASE_WAIT = 20,
    MODE_TITLE = 30,
    MODE_STARTING = 40,
};

extern uint32_t modeTimer;

void startGame();
// Once per frame after the status line: advances the title sequence and,
// outside play, lays the current title picture over the frame.
void stepGameMode();
