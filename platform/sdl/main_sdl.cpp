// Entry point of the SDL build: the arguments become the game's command-line text.
#include <SDL.h>

#include <cstring>

#include "platform/sdl/internal.h"
#include "platform/game.h"

namespace {

constexpr size_t MAX_COMMAND_LINE_CHARS = 4096;

char commandLine[MAX_COMMAND_LINE_CHARS];

// argv[1..] joined by single blanks; what does not fit is left off.
void joinArguments(int argc, char** argv) {
    size_t used = 0;
    for (int i = 1; i < argc; i++) {
        size_t length = std::strlen(argv[i]);
        size_t separator = used > 0 ? 1 : 0;
        if (used + separator + length >= sizeof commandLine) break;
        if (separator != 0) commandLine[used++] = ' ';
        std::memcpy(commandLine + used, argv[i], length);
        used += length;
    }
    commandLine[used] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
    joinArguments(argc, argv);
    SDL_SetMainReady();
    sdlWatchEscapeBeforeWindow();
    int status = zorMain(commandLine);
    SDL_Quit();
    return status;
}
