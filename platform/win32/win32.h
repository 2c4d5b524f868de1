// What the Windows backend's files share.
#pragma once
#include <windows.h>

extern HINSTANCE win32Instance;
