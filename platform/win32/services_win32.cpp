// The millisecond counter, the key state and message boxes on Windows.
#include <windows.h>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/msgbox.h"

// Stateless wrappers, each over one Win32 call whose result is translated for the platform
// interface.
uint32_t platformTickCount() { return GetTickCount(); }

// Bit 15 alone says the key is down now.
bool keyHeld(int32_t keyCode) { return (GetAsyncKeyState(keyCode) & 0x8000) != 0; }

MessageBoxAnswer showMessageBox(const char* text, const char* caption, MessageBoxButtons buttons) {
    UINT type = buttons == MESSAGE_BOX_RETRY_CANCEL ? MB_RETRYCANCEL : MB_OK;
    int answer = MessageBoxA(nullptr, text, caption, type);
    if (answer == IDRETRY) return MESSAGE_ANSWER_RETRY;
    if (answer == IDCANCEL) return MESSAGE_ANSWER_CANCEL;
    // Also the answer when MessageBoxA fails and returns 0.
    return MESSAGE_ANSWER_OK;
}
