// The queue of window events each backend keeps between what its window
// system reports and windowNextEvent.
#pragma once
#include <cstdint>

#include "platform/window.h"

constexpr int32_t WINDOW_EVENT_RING_CAPACITY = 64;

struct WindowEventRing {
    WindowEvent events[WINDOW_EVENT_RING_CAPACITY];
    int32_t head;   // oldest event
    int32_t count;  // events waiting
};

// Appends event and says so; a full ring refuses it quietly, like every table
// of the game, and returns false.
inline bool pushWindowEvent(WindowEventRing& ring, WindowEvent event) {
    if (ring.count == WINDOW_EVENT_RING_CAPACITY) return false;
    ring.events[(ring.head + ring.count) % WINDOW_EVENT_RING_CAPACITY] = event;
    ring.count++;
    return true;
}

// Moves the oldest event into *event; false when none is waiting.
inline bool popWindowEvent(WindowEventRing& ring, WindowEvent* event) {
    if (ring.count == 0) return false;
    *event = ring.events[ring.head];
    ring.head = (ring.head + 1) % WINDOW_EVENT_RING_CAPACITY;
    ring.count--;
    return true;
}
