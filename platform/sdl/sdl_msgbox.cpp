// SDL message boxes, with a line on stderr where no box can be shown.
#include <SDL.h>

#include <cstdio>

#include "platform/msgbox.h"
#include "platform/sdl/internal.h"

MessageBoxAnswer showMessageBox(const char* text, const char* caption, MessageBoxButtons buttons) {
    const SDL_MessageBoxButtonData okButton[1] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, MESSAGE_ANSWER_OK, "OK"}};
    const SDL_MessageBoxButtonData retryCancelButtons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, MESSAGE_ANSWER_RETRY, "Retry"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, MESSAGE_ANSWER_CANCEL, "Cancel"}};
    bool retryCancel = buttons == MESSAGE_BOX_RETRY_CANCEL;
    SDL_MessageBoxData box = {};
    box.flags = (retryCancel ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION) |
                SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = sdlWindow;
    box.title = caption != nullptr ? caption : "";
    box.message = text != nullptr ? text : "";
    box.numbuttons = retryCancel ? 2 : 1;
    box.buttons = retryCancel ? retryCancelButtons : okButton;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) == 0) {
        if (!retryCancel) return MESSAGE_ANSWER_OK;
        // Closing the box without a button counts as Cancel.
        return pressed == MESSAGE_ANSWER_RETRY ? MESSAGE_ANSWER_RETRY : MESSAGE_ANSWER_CANCEL;
    }
    // No display: nobody can answer, so a question is cancelled rather than repeated forever.
    std::fprintf(stderr, "%s: %s\n", box.title, box.message);
    return retryCancel ? MESSAGE_ANSWER_CANCEL : MESSAGE_ANSWER_OK;
}
