// SDL keyboard state; before the window exists, Escape from the X11 keyboard,
// the terminal or Ctrl+C.
#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

#include "platform/keys.h"
#include "platform/sdl/internal.h"
#include "platform/sdl/x11_desktop.h"

namespace {

volatile sig_atomic_t interrupted;  // Ctrl+C seen
bool escapeTyped;                    // an ESC byte arrived on the terminal
bool watching;
bool terminalTried;
bool terminalChanged;
termios savedTerminal;

void onInterrupt(int) { interrupted = 1; }

void restoreTerminal() {
    if (!terminalChanged) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalChanged = false;
}

// Reads the terminal key by key without waiting (no line editing, no echo).
// Only a terminal the process has in the foreground is touched: changing a
// background one would stop the process.
void openTerminal() {
    terminalTried = true;
    if (isatty(STDIN_FILENO) == 0 || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
    termios raw = savedTerminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    terminalChanged = true;
    std::atexit(restoreTerminal);
}

bool escapeBeforeWindow() {
    if (!terminalTried) openTerminal();
    if (terminalChanged) {
        unsigned char bytes[64];
        ssize_t got;
        while ((got = read(STDIN_FILENO, bytes, sizeof bytes)) > 0)
            for (ssize_t i = 0; i < got; i++)
                if (bytes[i] == 0x1B) escapeTyped = true;
    }
    // On X11 Escape counts wherever it is pressed; the terminal and Ctrl+C
    // serve Wayland and consoles.
    return escapeTyped || interrupted != 0 || x11EscapeHeld();
}

// Letters follow the labels on the keys, as the title pictures and the
// Windows build name them (on an AZERTY keyboard the key marked Q is Q); a
// layout without Latin letters falls back to the key's place on a US
// keyboard. Every other key is taken by its place.
SDL_Scancode scancodeOf(int32_t keyCode) {
    if (keyCode >= 'A' && keyCode <= 'Z') {
        SDL_Scancode labelled = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(SDLK_a + (keyCode - 'A')));
        if (labelled != SDL_SCANCODE_UNKNOWN) return labelled;
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (keyCode - 'A'));
    }
    if (keyCode >= '1' && keyCode <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (keyCode - '1'));
    switch (keyCode) {
        case '0': return SDL_SCANCODE_0;
        case KEY_CODE_SPACE: return SDL_SCANCODE_SPACE;
        case KEY_CODE_ESCAPE: return SDL_SCANCODE_ESCAPE;
        case KEY_CODE_F1: return SDL_SCANCODE_F1;
        case KEY_CODE_F2: return SDL_SCANCODE_F2;
        case KEY_CODE_F3: return SDL_SCANCODE_F3;
        case KEY_CODE_F8: return SDL_SCANCODE_F8;
        case KEY_CODE_F11: return SDL_SCANCODE_F11;
        case KEY_CODE_ENTER: return SDL_SCANCODE_RETURN;
        case KEY_CODE_PAUSE: return SDL_SCANCODE_PAUSE;
        case KEY_CODE_ALT: return SDL_SCANCODE_LALT;
        case KEY_CODE_LEFT: return SDL_SCANCODE_LEFT;
        case KEY_CODE_UP: return SDL_SCANCODE_UP;
        case KEY_CODE_RIGHT: return SDL_SCANCODE_RIGHT;
        case KEY_CODE_DOWN: return SDL_SCANCODE_DOWN;
        case KEY_CODE_RIGHT_CONTROL: return SDL_SCANCODE_RCTRL;
        case KEY_CODE_MINUS: return SDL_SCANCODE_MINUS;
        case KEY_CODE_EQUALS: return SDL_SCANCODE_EQUALS;
        case KEY_CODE_KEYPAD_MINUS: return SDL_SCANCODE_KP_MINUS;
        case KEY_CODE_KEYPAD_PLUS: return SDL_SCANCODE_KP_PLUS;
        default: return SDL_SCANCODE_UNKNOWN;
    }
}

// A second key that counts as the same one: the keypad's Enter, the right Alt.
SDL_Scancode twinOf(int32_t keyCode) {
    if (keyCode == KEY_CODE_ENTER) return SDL_SCANCODE_KP_ENTER;
    if (keyCode == KEY_CODE_ALT) return SDL_SCANCODE_RALT;
    return SDL_SCANCODE_UNKNOWN;
}

}  // namespace

void sdlWatchEscapeBeforeWindow() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    watching = true;
}

void sdlStopWatchingEscape() {
    if (!watching) return;
    watching = false;
    restoreTerminal();
    x11StopKeyboard();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool keyHeld(int32_t keyCode) {
    if (sdlWindow == nullptr) return keyCode == KEY_CODE_ESCAPE && watching && escapeBeforeWindow();
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (state == nullptr) return false;
    const SDL_Scancode scancodes[2] = {scancodeOf(keyCode), twinOf(keyCode)};
    for (SDL_Scancode scancode : scancodes)
        if (scancode != SDL_SCANCODE_UNKNOWN && scancode < count && state[scancode] != 0) return true;
    return false;
}
