// Platform service: "is this key held now", polled by the game.
#pragma once
#include <cstdint>

// Key codes: letters are their upper-case ASCII codes ('A'..'Z'), digits their
// ASCII codes ('0'..'9'); the rest as below.
constexpr int32_t KEY_CODE_SPACE = 0x20;
constexpr int32_t KEY_CODE_ESCAPE = 0x1B;
constexpr int32_t KEY_CODE_F1 = 0x70;
constexpr int32_t KEY_CODE_F2 = 0x71;
constexpr int32_t KEY_CODE_F3 = 0x72;

// Keyboard poll, credit chord, handshake watchdog: true while the key is held
// at this moment. Before a window exists only Escape is reported (from the
// terminal where the backend can read it).
bool keyHeld(int32_t keyCode);
