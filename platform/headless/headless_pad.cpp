// Headless game pad: the state the harness or a test scripts.
#include "platform/headless/headless.h"
#include "platform/headless/internal.h"
#include "platform/pad.h"

namespace {
PadState scriptedPad;
}

void headlessSetPad(const PadState& state) { scriptedPad = state; }

// Like the windowed builds: no window, no pad.
void padRead(PadState* state) { *state = headlessWindowExists ? scriptedPad : PadState{}; }
