/* Test helper, preloaded into the SDL game: a virtual game pad made with
 * SDL's own virtual joystick, plugged in and driven from a small text file
 * the test rewrites. The game sees it through the game controller API like
 * any pad, plugged in after start (and out again on request).
 *
 * ZOR_VIRTUAL_PAD names the file; its one line is "detach" or
 * "BUTTONS STICK_X STICK_Y RIGHT_TRIGGER", BUTTONS being '-' or names joined
 * by '+' (A B X Y BACK START LB RB UP DOWN LEFT RIGHT), the stick in SDL's
 * axis range and the trigger from 0 (let go) to 32767 (pulled). The file is read whenever the game polls its events. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static SDL_Joystick* pad;
static int padDevice = -1;

static const struct {
    const char* name;
    SDL_GameControllerButton button;
} NAMES[] = {
    {"A", SDL_CONTROLLER_BUTTON_A},           {"B", SDL_CONTROLLER_BUTTON_B},
    {"X", SDL_CONTROLLER_BUTTON_X},           {"Y", SDL_CONTROLLER_BUTTON_Y},
    {"BACK", SDL_CONTROLLER_BUTTON_BACK},     {"START", SDL_CONTROLLER_BUTTON_START},
    {"LB", SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, {"RB", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"UP", SDL_CONTROLLER_BUTTON_DPAD_UP},    {"DOWN", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"LEFT", SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {"RIGHT", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

static void drive(void) {
    const char* path = getenv("ZOR_VIRTUAL_PAD");
    if (path == NULL || SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return;
    FILE* file = fopen(path, "r");
    if (file == NULL) return;
    char line[256] = "";
    char* got = fgets(line, sizeof line, file);
    fclose(file);
    if (got == NULL) return;
    if (strncmp(line, "detach", 6) == 0) {
        if (pad != NULL) {
            SDL_JoystickClose(pad);
            pad = NULL;
            SDL_JoystickDetachVirtual(padDevice);
        }
        return;
    }
    if (pad == NULL) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "ZOR test pad";
        padDevice = SDL_JoystickAttachVirtualEx(&desc);
        if (padDevice < 0) return;
        pad = SDL_JoystickOpen(padDevice);
        if (pad == NULL) return;
    }
    char buttons[200] = "-";
    int x = 0, y = 0, trigger = 0;
    if (sscanf(line, "%199s %d %d %d", buttons, &x, &y, &trigger) < 1) return;
    for (size_t n = 0; n < sizeof NAMES / sizeof NAMES[0]; n++) {
        int held = 0;
        for (char* part = buttons; part != NULL && *part != '\0';) {
            char* plus = strchr(part, '+');
            size_t length = plus != NULL ? (size_t)(plus - part) : strlen(part);
            if (length == strlen(NAMES[n].name) && strncmp(part, NAMES[n].name, length) == 0) held = 1;
            part = plus != NULL ? plus + 1 : NULL;
        }
        SDL_JoystickSetVirtualButton(pad, NAMES[n].button, (Uint8)held);
    }
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, (Sint16)x);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, (Sint16)y);
    /* A trigger's raw axis rests at the bottom of the range. */
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, (Sint16)(trigger * 2 - 32768));
}

int SDL_PollEvent(SDL_Event* event) {
    static int (*real)(SDL_Event*);
    if (real == NULL) real = (int (*)(SDL_Event*))dlsym(RTLD_NEXT, "SDL_PollEvent");
    drive();
    return real(event);
}
