// The entry point, the main loop, and the frame and tick sequences.
#pragma once
#include <cstdint>
#include "platform/window.h"

extern int32_t framesRunning;  // 0 while minimised
extern int32_t windowActive;   // 1 while the main window has the focus

// The program: start-up, main loop, shut-down. Returns the exit status (1).
int zorMain(const char* commandLine);
// zorMain in three parts, for hosts that own the loop (a browser calls back
// once per animation frame). zorStart runs the start-up and returns 0, or the
// exit status when the game cannot run; mainLoopPass handles every waiting
// window event and then runs one frame (or waits while minimised), false once
// the window has closed; zorStop shuts down and returns the exit status.
int zorStart(const char* commandLine);
bool mainLoopPass();
int zorStop();

bool createMainWindow();
void windowProc(const WindowEvent& event);
void runFrame();
// Steps 5 to 7 of a frame: the camera on ship 0 and the draw list filled.
void buildScene();
// Step 8: the draw list, the sky, the ground and the shade bands drawn.
void drawScene();
void stepWorld();
void endFrame();
