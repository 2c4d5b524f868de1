// Platform service: the one main window, its events and the presentation of
// an 8-bit palettised frame.
#pragma once
#include <cstdint>

// Outer window size limits the window manager is asked to enforce.
constexpr int WINDOW_MIN_OUTER_WIDTH = 300;
constexpr int WINDOW_MIN_OUTER_HEIGHT = 300;
constexpr int WINDOW_MAX_OUTER_WIDTH = 1024;
constexpr int WINDOW_MAX_OUTER_HEIGHT = 768;

enum WindowEventType : int32_t {
    WINDOW_EVENT_NONE = 0,
    WINDOW_EVENT_SIZE,        // client area changed size
    WINDOW_EVENT_ACTIVATE,    // value: 1 when the window became active, 0 inactive
    WINDOW_EVENT_MINIMIZE,    // the user minimised the window
    WINDOW_EVENT_RESTORE,     // the window came back from being minimised
    WINDOW_EVENT_CLOSE,       // the user closed the window; the window is gone
};

struct WindowEvent {
    WindowEventType type;
    int32_t value;
};

// RGBA pixels of the window icon, rows top down.
struct WindowIcon {
    int32_t width;
    int32_t height;
    const uint8_t* rgba;
};

// Start-up: creates, centres and shows the window with the given outer size,
// an empty title, no maximise button and the icon. Events produced while the
// window appears (size, activation) are queued for windowNextEvent.
// Returns false when no window could be made.
bool windowCreate(int32_t outerWidth, int32_t outerHeight, const WindowIcon* icon);

// Main loop: takes the next waiting event without blocking; false when none.
bool windowNextEvent(WindowEvent* event);

// Main loop, while frames are stopped (minimised): blocks until an event is
// waiting, or at most timeoutMs milliseconds.
void windowWaitEvent(int32_t timeoutMs);

// Paced main loop, when no frame is due: blocks until the game has something
// to do (a window event or a key change waiting, or a datagram waiting on
// socket; SOCKET_NONE watches no socket) or until timeoutMs milliseconds
// have passed. True when woken by one of those, false at the timeout. Events
// found are kept for windowNextEvent. A host that owns the loop (the page)
// cannot block and returns false at once.
bool windowWaitWork(int32_t timeoutMs, int32_t socket);

// Frame buffer resize: the current client area in pixels (0 x 0 when there is
// no window).
void windowClientSize(int32_t* width, int32_t* height);

// Presentation: copies a width x height 8-bit frame (rows pitch bytes apart)
// to the client area at horizontal offset blitOffsetX (zero or negative),
// mapping each byte through the 256-entry colour table (blue, green, red,
// reserved per entry).
void windowPresent(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                   const uint8_t colourTable[256][4], int32_t blitOffsetX);

// Fullscreen on or off (F11, Alt+Enter, Escape in fullscreen and the window
// manager's own request reach the same state). In fullscreen
// windowClientSize gives the screen's shape within the frame limits and
// windowPresent scales the frame to fill the screen, letterboxed. The game
// hears a WINDOW_EVENT_SIZE.
void windowSetFullscreen(bool on);
bool windowIsFullscreen();

// Shut-down: releases the window if it still exists.
void windowDestroy();
