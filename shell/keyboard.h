// Keyboard and pad polling into ControlBits, with the two key layouts.
#pragma once
#include <cstdint>

#include "core/controls.h"
#include "platform/pad.h"

// How far a stick must lean before it turns (half way) or thrusts (three
// quarters of the way up, so that a turn does not thrust by accident), and
// how far a trigger must be pulled to thrust.
constexpr int32_t PAD_STICK_TURN = 16384;
constexpr int32_t PAD_STICK_THRUST = 24576;
constexpr int32_t PAD_TRIGGER_THRUST = 64;

// First step of every frame: keyboardControls from the held keys of layout
// keyLayout, the arrow keys and the pads; 0 while the window does not have
// the focus.
void pollKeyboard();
// The control bits of the keys of layout layout held in keys (key codes,
// platform/keys.h, asked through held) and of the arrow-key block.
ControlBits keyControls(bool (*held)(int32_t keyCode), int32_t layout);
// The control bits of a pad: the stick or the direction pad turns, the
// right trigger, right shoulder, B or up thrusts, A fires, X or Y jumps.
// Outside play Start counts as the P key of layout and Back as its Q key
// (so they start a game as those keys do); in play they are no control.
ControlBits padControls(const PadState& pad, int32_t layout, bool playing);
