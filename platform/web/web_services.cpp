// Web clock and message boxes: the page plays single only, so it shows no
// message box (the network set-up is their only user).
#include <emscripten.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/msgbox.h"

// performance.now(): milliseconds since the page was opened, taken modulo
// 2^32 like the counter it stands in for.
uint32_t platformTickCount() { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }

// Nobody can answer: the text goes to the console, a question is cancelled.
MessageBoxAnswer showMessageBox(const char* text, const char* caption, MessageBoxButtons buttons) {
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    return buttons == MESSAGE_BOX_RETRY_CANCEL ? MESSAGE_ANSWER_CANCEL : MESSAGE_ANSWER_OK;
}
