// Shared parts of the SDL backend's service files (not for the game).
#pragma once
#include <SDL.h>

// Start-up, before zorMain: Ctrl+C counts as Escape until the window exists.
void sdlWatchEscapeBeforeWindow();
// windowCreate, before SDL's video starts: hands the terminal and Ctrl+C back
// (SDL then turns Ctrl+C into a close request).
void sdlStopWatchingEscape();

// The main window while it exists, else null.
extern SDL_Window* sdlWindow;
