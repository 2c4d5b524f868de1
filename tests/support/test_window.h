// Tests: the headless window that keys and the client size need.
#pragma once
#include "platform/window.h"

// Creates the headless window once per test binary and drains its first events.
inline void ensureTestWindow() {
    static bool created = false;
    if (created) return;
    static const uint8_t pixel[4] = {0, 0, 0, 0};
    static const WindowIcon icon = {1, 1, pixel};
    created = windowCreate(512, 384, &icon);
    WindowEvent event;
    while (windowNextEvent(&event)) {
    }
}
