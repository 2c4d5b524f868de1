// The game as the backends see it: the calls a backend's entry point makes.
#pragma once

#include <cstdint>

// Called once by the operating system's entry point with the command-line
// text (arguments joined by blanks); runs start-up, the main loop and
// shut-down, and returns the process's exit status. Defined by the game.
int zorMain(const char* commandLine);

// zorMain in three parts, for hosts that own the loop (a browser calls back
// once per animation frame). zorStart runs the start-up and returns 0, or the
// exit status when the game cannot run; mainLoopPass handles every waiting
// window event and then runs one frame (or waits while minimised), false once
// the window has closed; zorStop shuts down and returns the exit status.
int zorStart(const char* commandLine);
bool mainLoopPass();
int zorStop();

// The game mode and the ticks run so far, for a host's own diagnostics
// (the web page's test reads them).
void gameFigures(int32_t* mode, uint32_t* ticks);
