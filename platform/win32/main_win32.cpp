// Entry point of the Windows build: the GUI entry hands its command line to the game.
#include <windows.h>

#include "platform/win32/win32.h"
#include "platform/game.h"

HINSTANCE win32Instance;

namespace {
// The game draws straight into the window's DIB section.
const FrameStorage dibStorage = {dibResize, dibSetColours, dibRelease};
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    win32Instance = instance;
    useFrameStorage(&dibStorage);
    return zorMain(commandLine);
}
