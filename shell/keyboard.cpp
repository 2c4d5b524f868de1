// Keyboard and pad polling: the held keys of the current layout, the arrow
// keys and the pads, all into one ControlBits byte.
#include "shell/keyboard.h"

#include "core/world.h"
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

// The arrow block, the same in both layouts: the right hand on the arrows,
// fire on the right Ctrl key beside them (or Enter), hyperspace on the down
// arrow. Enter with Alt held belongs to the window, not to the game.
struct ArrowBinding {
    uint8_t control;
    int32_t key;
};

constexpr ArrowBinding ARROW_BINDINGS[] = {
    {THRUST, KEY_CODE_UP},
    {TURN_RIGHT, KEY_CODE_RIGHT},
    {TURN_LEFT, KEY_CODE_LEFT},
    {FIRE, KEY_CODE_RIGHT_CONTROL},
    {HYPERSPACE, KEY_CODE_DOWN},
};

uint8_t controlOfKey(int32_t key, int32_t layout) {
    for (const KeyBinding& binding : KEY_BINDINGS)
        if (binding.key[layout] == key) return binding.control;
    return 0;
}
}  // namespace

ControlBits keyControls(bool (*held)(int32_t keyCode), int32_t layout) {
    layout &= 1;
    uint8_t controls = 0;
    for (const KeyBinding& binding : KEY_BINDINGS)
        if (held(binding.key[layout])) controls |= binding.control;
    for (const ArrowBinding& binding : ARROW_BINDINGS)
        if (held(binding.key)) controls |= binding.control;
    if (held(KEY_CODE_ENTER) && !held(KEY_CODE_ALT)) controls |= FIRE;
    return controls;
}

ControlBits padControls(const PadState& pad, int32_t layout, bool playing) {
    layout &= 1;
    uint32_t b = pad.buttons;
    uint8_t controls = 0;
    if ((b & PAD_LEFT) != 0 || pad.stickX <= -PAD_STICK_TURN) controls |= TURN_LEFT;
    if ((b & PAD_RIGHT) != 0 || pad.stickX >= PAD_STICK_TURN) controls |= TURN_RIGHT;
    if ((b & (PAD_UP | PAD_B | PAD_RIGHT_SHOULDER)) != 0 || pad.stickY <= -PAD_STICK_THRUST ||
        pad.rightTrigger >= PAD_TRIGGER_THRUST)
        controls |= THRUST;
    if ((b & PAD_A) != 0) controls |= FIRE;
    if ((b & (PAD_X | PAD_Y)) != 0) controls |= HYPERSPACE;
    if (!playing) {
        if ((b & PAD_START) != 0) controls |= controlOfKey('P', layout);
        if ((b & PAD_BACK) != 0) controls |= controlOfKey('Q', layout);
    }
    return controls;
}

void pollKeyboard() {
    keyboardControls = 0;
    if (windowActive == 0) return;
    PadState pad;
    padRead(&pad);
    keyboardControls = keyControls(keyHeld, keyLayout) | padControls(pad, keyLayout, world.gameMode == MODE_PLAYING);
}
