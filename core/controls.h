// ControlBits, the one-byte control word shared by keyboard, computer pilot,
// ship flight and state packets, and the keyboard's reading of them.
#pragma once
#include <cstdint>

constexpr uint8_t THRUST = 0x01;
constexpr uint8_t TURN_RIGHT = 0x02;
constexpr uint8_t TURN_LEFT = 0x08;
constexpr uint8_t HYPERSPACE = 0x10;
constexpr uint8_t FIRE = 0x20;
constexpr uint8_t KEY_ONE = 0x40;
constexpr uint8_t KEY_TWO = 0x80;

extern int32_t keyboardControls;  // low byte: ControlBits read at the start of this frame
extern int32_t keyLayout;         // 0 or 1; written only by the title sequence
// The controls each ship acted on in its last step, written by stepShip (the
// frame clears ship 0's outside play before its ticks, so its controls field
// may no longer hold them); the state packet carries ship 0's.
extern uint8_t flownControls[2];
