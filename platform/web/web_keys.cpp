// Web keyboard: the page's key-down and key-up events kept as a table of held keys.
#include "platform/keys.h"
#include "platform/web/web.h"

namespace {

bool bound;

// Keys by their place (KeyboardEvent.code); the page takes letters by their
// labels where the layout has them (library_zor.js).
void bindKeys() {
    char name[8] = "KeyA";
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        name[3] = letter;
        zorWebBindKey(name, letter);
    }
    char digit[8] = "Digit0";
    for (char d = '0'; d <= '9'; d++) {
        digit[5] = d;
        zorWebBindKey(digit, d);
    }
    zorWebBindKey("Space", KEY_CODE_SPACE);
    zorWebBindKey("Escape", KEY_CODE_ESCAPE);
    zorWebBindKey("F1", KEY_CODE_F1);
    zorWebBindKey("F2", KEY_CODE_F2);
    zorWebBindKey("F3", KEY_CODE_F3);
    zorWebBindKey("F8", KEY_CODE_F8);
    zorWebBindKey("Enter", KEY_CODE_ENTER);
    zorWebBindKey("NumpadEnter", KEY_CODE_ENTER);
    zorWebBindKey("Pause", KEY_CODE_PAUSE);
    zorWebBindKey("AltLeft", KEY_CODE_ALT);
    zorWebBindKey("AltRight", KEY_CODE_ALT);
    zorWebBindKey("ArrowLeft", KEY_CODE_LEFT);
    zorWebBindKey("ArrowUp", KEY_CODE_UP);
    zorWebBindKey("ArrowRight", KEY_CODE_RIGHT);
    zorWebBindKey("ArrowDown", KEY_CODE_DOWN);
    zorWebBindKey("ControlRight", KEY_CODE_RIGHT_CONTROL);
    zorWebBindKey("Minus", KEY_CODE_MINUS);
    zorWebBindKey("Equal", KEY_CODE_EQUALS);
    zorWebBindKey("NumpadSubtract", KEY_CODE_KEYPAD_MINUS);
    zorWebBindKey("NumpadAdd", KEY_CODE_KEYPAD_PLUS);
    bound = true;
}

}  // namespace

// The page hears keys only while it has the focus; before the canvas is
// taken no key counts (the page never runs the network set-up).
bool keyHeld(int32_t keyCode) {
    if (!webWindowExists) return false;
    if (!bound) bindKeys();
    return zorWebKeyHeld(keyCode) != 0;
}
