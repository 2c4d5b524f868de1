// The keyboard's control word of this frame, the chosen key layout and the controls flown.
#include "core/controls.h"

int32_t keyboardControls;
int32_t keyLayout;
ControlBits flownControls[2];
