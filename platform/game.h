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
// The rock field's checksum, which two copies in one match share tick by tick.
uint32_t gameRockChecksum();

// Where the frame's pixels live. By default in the frame buffer's own storage
// for the largest bitmap. A backend whose bitmap memory can be drawn into
// directly (the Windows DIB section) hands that memory out instead; it then
// gets every palette change and the release at shut-down.
struct FrameStorage {
    // A new bitmap of width x height bytes (rows width apart, top row first)
    // whose colour table starts as colours; null when none could be made.
    uint8_t* (*resize)(int32_t width, int32_t height, const uint8_t colours[256][4]);
    void (*setColours)(const uint8_t colours[256][4]);
    void (*release)();
};
// Called by a backend's entry point before zorMain; null goes back to the
// frame buffer's own storage. Defined by the game (render/framebuffer).
void useFrameStorage(const FrameStorage* storage);
