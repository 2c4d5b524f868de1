// The game as the backends see it: the one call a backend's entry point makes.
#pragma once

// Called once by the operating system's entry point with the command-line
// text (arguments joined by blanks); runs start-up, the main loop and
// shut-down, and returns the process's exit status. Defined by the game.
int zorMain(const char* commandLine);
