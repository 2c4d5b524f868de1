// The keyboard's control word of this frame, the chosen key layout and the controls flown.
#include "core/controls.h"

int32_t keyboardControls;
int32_t keyLayout;
uint8_t flownControls[2];
