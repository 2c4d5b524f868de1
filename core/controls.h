// ControlBits, the one-byte control word shared by keyboard, computer pilot,
// ship flight and state packets, and the keyboard's reading of them.
#pragma once
#include <cstdint>

// Bit n set: the pilot (keyboard, pad or computer) holds that control.
using ControlBits = uint8_t;

constexpr ControlBits THRUST = 0x01;
constexpr ControlBits TURN_RIGHT = 0x02;
constexpr ControlBits TURN_LEFT = 0x08;
constexpr ControlBits HYPERSPACE = 0x10;
constexpr ControlBits FIRE = 0x20;
constexpr ControlBits KEY_ONE = 0x40;
constexpr ControlBits KEY_TWO = 0x80;

extern int32_t keyboardControls;  // low byte: ControlBits read at the start of this frame
extern int32_t keyLayout;         // 0 or 1; written only by the title sequence
// The controls each ship acted on in its last step, written by stepShip (the
// frame clears ship 0's outside play before its ticks, so its controls field
// may no longer hold them); the state packet carries ship 0's.
extern ControlBits flownControls[2];
