// SDL game pads through the game controller API: every pad SDL knows a
// mapping for, opened when it appears and closed when it goes.
#include <SDL.h>

#include "platform/pad.h"
#include "platform/sdl/internal.h"

namespace {

constexpr int32_t MAX_PADS = 8;

// A slot is free while controller is null; id means something only while it is not.
struct OpenPad {
    SDL_GameController* controller;
    SDL_JoystickID id;
};

OpenPad pads[MAX_PADS];
// Set before SDL is asked, so start-up is tried once; a failure sets unavailable and later reads
// return at once.
bool started;
bool unavailable;

struct ButtonMap {
    SDL_GameControllerButton sdl;
    uint32_t button;
};

// Each pressed SDL button adds its PAD_ bits to PadState::buttons.
constexpr ButtonMap BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_A, PAD_A},
    {SDL_CONTROLLER_BUTTON_B, PAD_B},
    {SDL_CONTROLLER_BUTTON_X, PAD_X},
    {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
    {SDL_CONTROLLER_BUTTON_START, PAD_START},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_RIGHT},
};

// Closes pads that went away and opens the ones that came; the window's
// event pump keeps SDL's device list current.
void followPlugging() {
    // Closing comes first, so a slot given up here can be taken by a new pad in the same call.
    for (OpenPad& pad : pads) {
        if (pad.controller != nullptr && SDL_GameControllerGetAttached(pad.controller) == SDL_FALSE) {
            SDL_GameControllerClose(pad.controller);
            pad.controller = nullptr;
        }
    }
    int count = SDL_NumJoysticks();
    for (int index = 0; index < count; index++) {
        if (SDL_IsGameController(index) == SDL_FALSE) continue;
        // The index is only a place in the current device list and can shift as pads come and go;
        // the instance id stays with the pad while it is connected.
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        bool known = false;
        OpenPad* free = nullptr;
        // Looks through all slots even after finding a free one, since the pad may already be open
        // in a later slot.
        for (OpenPad& pad : pads) {
            if (pad.controller != nullptr && pad.id == id) known = true;
            if (pad.controller == nullptr && free == nullptr) free = &pad;
        }
        // With all slots taken, a further pad waits until one is freed.
        if (known || free == nullptr) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        // A failed open leaves the slot free and is tried again at the next read.
        if (controller != nullptr) *free = {controller, id};
    }
}

// The axis value furthest from rest.
int32_t further(int32_t a, int32_t b) { return (b < 0 ? -b : b) > (a < 0 ? -a : a) ? b : a; }

}  // namespace

// Merges all open pads into one state, so any of them can play. The state is cleared first: every
// early return reports nothing pressed.
void padRead(PadState* state) {
    *state = {};
    if (sdlWindow == nullptr || unavailable) return;
    if (!started) {
        started = true;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            unavailable = true;
            return;
        }
    }
    followPlugging();
    for (const OpenPad& pad : pads) {
        if (pad.controller == nullptr) continue;
        for (const ButtonMap& map : BUTTONS)
            if (SDL_GameControllerGetButton(pad.controller, map.sdl) != 0) state->buttons |= map.button;
        int32_t x = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX);
        int32_t y = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY);
        // Triggers run 0 .. 32767; the platform's scale is 0 .. 255.
        int32_t left = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >> 7;
        // The shift divides by 128: 32767 becomes 255 and 16384 becomes 128.
        int32_t right = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >> 7;
        // SDL's axes reach -32768, hence the lower bound. The larger deflection wins whatever its
        // sign: -20000 beats 12000, and a tie keeps the earlier pad. X and Y are chosen
        // separately, so they may come from different pads.
        state->stickX = further(state->stickX, x < -PAD_AXIS_MAX ? -PAD_AXIS_MAX : x);
        state->stickY = further(state->stickY, y < -PAD_AXIS_MAX ? -PAD_AXIS_MAX : y);
        if (left > state->leftTrigger) state->leftTrigger = left;
        if (right > state->rightTrigger) state->rightTrigger = right;
    }
}
