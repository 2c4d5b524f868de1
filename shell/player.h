// The player's own keys (pause, volume, mute, the flash setting) and the
// files kept between runs (the settings and the high score).
#pragma once
#include <cstdint>

// How long the status line shows a volume or setting notice.
constexpr uint32_t NOTICE_MS = 2000;

// Start-up, after the command line: the kept settings and high score, or
// the defaults with a line on stderr when a file is damaged.
void loadKeptFiles();
// After a setting changed (the player's keys below; the full-screen switch):
// writes all of settings at once, or says on stderr that it could not.
void saveSettings();
// Each pass of the main loop, before its frame (also while paused): acts on
// the presses of Escape or Pause (and Start on a pad, in play): pause or
// resume single play; - and = (or the keypad's - and +): volume down and up;
// 0: mute or unmute; F8: gentle flashes on or off; Escape outside a game:
// leaves fullscreen. After F11 or Alt+Enter (which the window backends act
// on) the fullscreen setting follows the window. A changed setting is
// written at once.
void pollPlayerKeys();
// After each frame: a high score above the kept one is written once the game
// is over (and at shut-down, whatever the mode).
void keepHighScore(bool shuttingDown);
// The keys' latches, the fullscreen follow and the kept high score as at
// process start (resetShellState).
void resetPlayerState();
