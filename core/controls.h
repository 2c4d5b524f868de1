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
