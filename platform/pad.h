// Platform service: the game pads, read by polling like the keyboard.
#pragma once
#include <cstdint>

// Buttons by their place on a standard pad (the bottom face button is A, the
// right one B, the left one X, the top one Y).
constexpr uint32_t PAD_A = 0x0001;
constexpr uint32_t PAD_B = 0x0002;
constexpr uint32_t PAD_X = 0x0004;
constexpr uint32_t PAD_Y = 0x0008;
constexpr uint32_t PAD_BACK = 0x0010;   // Back, Select, View or Share
constexpr uint32_t PAD_START = 0x0020;  // Start, Menu or Options
constexpr uint32_t PAD_LEFT_SHOULDER = 0x0040;
constexpr uint32_t PAD_RIGHT_SHOULDER = 0x0080;
constexpr uint32_t PAD_UP = 0x0100;  // the direction pad
constexpr uint32_t PAD_DOWN = 0x0200;
constexpr uint32_t PAD_LEFT = 0x0400;
constexpr uint32_t PAD_RIGHT = 0x0800;

constexpr int32_t PAD_AXIS_MAX = 32767;  // a stick's full deflection either way
constexpr int32_t PAD_TRIGGER_MAX = 255;

// Every pad connected now, merged: a button counts when it is held on any
// pad, and each axis takes the value furthest from rest.
struct PadState {
    uint32_t buttons;
    int32_t stickX;        // left stick, -32767 full left .. 32767 full right
    int32_t stickY;        // left stick, -32767 full up .. 32767 full down
    int32_t leftTrigger;   // 0 .. 255
    int32_t rightTrigger;  // 0 .. 255
};

// Keyboard poll and the player's own keys, once per frame: the pads held now
// (pads plugged in or out meanwhile are noticed here). All zero when there
// is no pad or no window.
void padRead(PadState* state);
