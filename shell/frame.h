// The entry point, the main loop, and the frame and tick sequences.
#pragma once
#include <cstdint>
#include "platform/game.h"
#include "platform/window.h"

extern int32_t windowActive;   // 1 while the main window has the focus
// 1 (the default): a pass of the main loop with no tick due and nothing
// arrived waits for either instead of drawing the same picture again. 0: the
// frames run back to back (benchmarks, the harness's scripted frame times).
extern int32_t pacedFrames;

// zorMain, and its three parts for hosts that own the loop, are declared in
// platform/game.h: start-up, main loop, shut-down; 1 after a normal end.

// The shell's own records as at process start (tests): the loop's flags
// (framesRunning, windowActive, pacedFrames, frameWanted, the quit request)
// and the player's keys (resetPlayerState).
void resetShellState();

// Start-up: the window at its first size; its first events handled before
// the frame buffer exists. False when no window can be made.
bool createMainWindow();
void windowProc(const WindowEvent& event);
// One frame, every step in order (see shell/frame.cpp).
void runFrame();
// A frame while paused: the world drawn as it stands, nothing stepped.
void runPausedFrame();
// The scene set-up of a frame: the camera on ship 0, the draw list filled,
// the planes' inputs set (the frame bench calls it too).
void buildScene();
// The drawing of a frame: the draw list, the sky, the ground, the shade bands.
void drawScene();
// Every state packet of the peer waiting in the socket, merged into the
// world in turn; a merge that adopts a level is the frame's last (what is
// left waits for the next frame).
void mergeWaitingStates();
// One simulation tick.
void stepWorld();
// Presentation: credit keys, blit, mixer pump, coverage mask reset.
void endFrame();
