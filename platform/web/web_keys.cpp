// Web keyboard: the page's key-down and key-up events kept as a table of held keys.
#include "platform/keys.h"
#include "platform/web/web.h"

namespace {

bool bound;

// Physical key positions (KeyboardEvent.code): the two layouts are about
// where the hands rest, whatever the letters printed on the keys.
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
