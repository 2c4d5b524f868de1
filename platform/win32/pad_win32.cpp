// Windows game pads through XInput (the four pad slots it knows), loaded
// when first asked for, so that a system without it simply has no pad.
#include <windows.h>
#include <xinput.h>

#include "platform/pad.h"

namespace {

using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

constexpr DWORD PAD_SLOTS = 4;
// A slot found empty is asked again only this often: asking an empty slot is slow.
constexpr DWORD EMPTY_SLOT_RETRY_MS = 1000;

GetStateFunction getState;
bool loadTried;
DWORD emptySince[PAD_SLOTS];
bool slotEmpty[PAD_SLOTS];

struct ButtonMap {
    WORD xinput;
    uint32_t button;
};

constexpr ButtonMap BUTTONS[] = {
    {XINPUT_GAMEPAD_A, PAD_A},
    {XINPUT_GAMEPAD_B, PAD_B},
    {XINPUT_GAMEPAD_X, PAD_X},
    {XINPUT_GAMEPAD_Y, PAD_Y},
    {XINPUT_GAMEPAD_BACK, PAD_BACK},
    {XINPUT_GAMEPAD_START, PAD_START},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, PAD_LEFT_SHOULDER},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, PAD_RIGHT_SHOULDER},
    {XINPUT_GAMEPAD_DPAD_UP, PAD_UP},
    {XINPUT_GAMEPAD_DPAD_DOWN, PAD_DOWN},
    {XINPUT_GAMEPAD_DPAD_LEFT, PAD_LEFT},
    {XINPUT_GAMEPAD_DPAD_RIGHT, PAD_RIGHT},
};

void load() {
    loadTried = true;
    const char* const names[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"};
    for (const char* name : names) {
        HMODULE module = LoadLibraryA(name);
        if (module == nullptr) continue;
        getState = reinterpret_cast<GetStateFunction>(reinterpret_cast<void*>(GetProcAddress(module, "XInputGetState")));
        if (getState != nullptr) return;
    }
}

int32_t further(int32_t a, int32_t b) { return (b < 0 ? -b : b) > (a < 0 ? -a : a) ? b : a; }

int32_t clampAxis(int32_t v) { return v < -PAD_AXIS_MAX ? -PAD_AXIS_MAX : v; }

}  // namespace

void padRead(PadState* state) {
    *state = {};
    if (!loadTried) load();
    if (getState == nullptr) return;
    DWORD now = GetTickCount();
    for (DWORD slot = 0; slot < PAD_SLOTS; slot++) {
        if (slotEmpty[slot] && now - emptySince[slot] < EMPTY_SLOT_RETRY_MS) continue;
        XINPUT_STATE input = {};
        if (getState(slot, &input) != ERROR_SUCCESS) {
            slotEmpty[slot] = true;
            emptySince[slot] = now;
            continue;
        }
        slotEmpty[slot] = false;
        const XINPUT_GAMEPAD& pad = input.Gamepad;
        for (const ButtonMap& map : BUTTONS)
            if ((pad.wButtons & map.xinput) != 0) state->buttons |= map.button;
        // XInput's y axis points up; the platform's points down.
        state->stickX = further(state->stickX, clampAxis(pad.sThumbLX));
        state->stickY = further(state->stickY, clampAxis(-static_cast<int32_t>(pad.sThumbLY)));
        if (pad.bLeftTrigger > state->leftTrigger) state->leftTrigger = pad.bLeftTrigger;
        if (pad.bRightTrigger > state->rightTrigger) state->rightTrigger = pad.bRightTrigger;
    }
}
