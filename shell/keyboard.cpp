// Keyboard polling: the held keys of the current layout into ControlBits.
#include "shell/keyboard.h"

#include "platform/keys.h"
#include "shell/frame.h"

namespace {
struct KeyBinding {
    uint8_t control;
    int32_t key[2];  // layout 0, layout 1
};

// In layout 0 the left hand turns and the right hand thrusts and fires;
// layout 1 swaps the hands.
constexpr KeyBinding KEY_BINDINGS[] = {
    {THRUST, {'O', 'W'}},
    {TURN_RIGHT, {'W', 'P'}},
    {TURN_LEFT, {'Q', 'O'}},
    {FIRE, {'P', 'Q'}},
    {HYPERSPACE, {KEY_CODE_SPACE, KEY_CODE_SPACE}},
    {KEY_ONE, {'1', '1'}},
    {KEY_TWO, {'2', '2'}},
};
}  // namespace

void pollKeyboard() {
    keyboardControls = 0;
    if (windowActive == 0) return;
    int32_t layout = keyLayout & 1;
    for (const KeyBinding& binding : KEY_BINDINGS) {
        if (keyHeld(binding.key[layout])) keyboardControls |= binding.control;
    }
}
