// Keyboard polling into ControlBits, with the two key layouts.
#pragma once
#include <cstdint>

#include "core/controls.h"

// First step of every frame: keyboardControls from the held keys of layout
// keyLayout; 0 while the window does not have the focus.
void pollKeyboard();
