// The keyboard's control word of this frame and the chosen key layout.
#include "core/controls.h"

int32_t keyboardControls;
int32_t keyLayout;
