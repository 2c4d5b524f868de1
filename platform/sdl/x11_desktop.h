// What the SDL backend asks of an X11 desktop beyond SDL itself: the whole
// keyboard's state before the window exists, and the main window's hints and
// place. libX11 is loaded when first needed, so the game still runs (without
// these) where there is no X11 at all; every call is a no-op then.
#pragma once
#include <SDL.h>

// Connection attempt: true while Escape is held on the X11 keyboard, whichever
// window has the focus. False without an X11 display.
bool x11EscapeHeld();
// Done with the keyboard before the window: closes our own display connection.
void x11StopKeyboard();

// Outer rectangle of a window, frame included.
struct X11Rect {
    int x, y, width, height;
};

// The window manager's frame around a client window, in pixels.
struct X11Frame {
    int top, left, bottom, right;
};

// A hidden window, before it is first shown: a black background and a fixed
// picture corner (so an area the window grows by shows black, the rest keeps
// its picture, until the next frame), no maximise function
// or button in the Motif hints, and the frame the window manager will put
// around it. False when the window is not an X11 window or the window manager
// did not tell its frame in time (the frame is then all zero).
bool x11PrepareWindow(SDL_Window* window, X11Frame* frame);

// Placement of a new window whose centred outer place is `centred`, within
// `screen`: when another window of this game (same window class) already
// covers most of that place, a free place beside that one; otherwise the
// centred place itself.
X11Rect x11PlaceBesideOwnWindows(SDL_Window* window, X11Rect centred, X11Rect screen);

// The file descriptor of SDL's connection to the X server for window, so a
// wait can watch it beside a socket; -1 when the window is not an X11 window.
int x11ConnectionFd(SDL_Window* window);

// True when the window manager holds window in its fullscreen state
// (_NET_WM_STATE_FULLSCREEN), whoever asked for it.
bool x11WindowManagerFullscreen(SDL_Window* window);
