// What the Windows backend's files share.
#pragma once
#include <windows.h>

#include <cstdint>

extern HINSTANCE win32Instance;

// The frame buffer's storage: the DIB section (see FrameStorage in platform/game.h).
uint8_t* dibResize(int32_t width, int32_t height, const uint8_t colours[256][4]);
void dibSetColours(const uint8_t colours[256][4]);
void dibRelease();
