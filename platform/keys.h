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
constexpr int32_t KEY_CODE_F8 = 0x77;
constexpr int32_t KEY_CODE_F11 = 0x7A;
constexpr int32_t KEY_CODE_ENTER = 0x0D;
constexpr int32_t KEY_CODE_PAUSE = 0x13;
constexpr int32_t KEY_CODE_ALT = 0x12;  // either Alt key
constexpr int32_t KEY_CODE_LEFT = 0x25;  // the arrow keys
constexpr int32_t KEY_CODE_UP = 0x26;
constexpr int32_t KEY_CODE_RIGHT = 0x27;
constexpr int32_t KEY_CODE_DOWN = 0x28;
constexpr int32_t KEY_CODE_KEYPAD_PLUS = 0x6B;
constexpr int32_t KEY_CODE_KEYPAD_MINUS = 0x6D;
constexpr int32_t KEY_CODE_RIGHT_CONTROL = 0xA3;
constexpr int32_t KEY_CODE_EQUALS = 0xBB;  // the key with = and +
constexpr int32_t KEY_CODE_MINUS = 0xBD;   // the key with - and _

// Keyboard poll, credit chord, handshake watchdog: true while the key is held
// at this moment. Before a window exists only Escape is reported (from the
// terminal where the backend can read it).
bool keyHeld(int32_t keyCode);
