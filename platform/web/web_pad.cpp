// Web game pads: the Gamepad API's pads in the standard layout, and the
// page's touch controls, which act as one more pad.
#include "platform/pad.h"
#include "platform/web/web.h"

void padRead(PadState* state) {
    *state = {};
    if (!webWindowExists) return;
    int32_t values[5] = {};
    zorWebPadRead(values);
    state->buttons = static_cast<uint32_t>(values[0]);
    state->stickX = values[1];
    state->stickY = values[2];
    state->leftTrigger = values[3];
    state->rightTrigger = values[4];
}
