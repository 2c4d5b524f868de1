// The entry point, the main loop, and the frame and tick sequences.
#pragma once
#include <cstdint>
#include "platform/window.h"

extern int32_t framesRunning;  // 0 while minimised
extern int32_t windowActive;   // 1 while the main window has the focus

// The program: start-up, main loop, shut-down. Returns the exit status (1).
int zorMain(const char* commandLine);

bool createMainWindow();
void windowProc(const WindowEvent& event);
void runFrame();
void stepWorld();
void endFrame();
