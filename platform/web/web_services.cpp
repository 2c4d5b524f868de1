// Web clock and message boxes: the network set-up's boxes become a notice
// over the page (the set-up goes on behind it, as the notice says), and its
// question the browser's own dialog.
#include <emscripten.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/web/web.h"

// performance.now(): milliseconds since the page was opened, taken modulo
// 2^32 like the counter it stands in for.
uint32_t platformTickCount() { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }

// The text also goes to the console, for whoever reads it there.
MessageBoxAnswer showMessageBox(const char* text, const char* caption, MessageBoxButtons buttons) {
    const char* shown = text != nullptr ? text : "";
    std::printf("%s: %s\n", caption != nullptr ? caption : "", shown);
    bool question = buttons == MESSAGE_BOX_RETRY_CANCEL;
    int32_t answer = zorWebMessage(shown, question ? 1 : 0);
    if (!question) return MESSAGE_ANSWER_OK;
    return answer != 0 ? MESSAGE_ANSWER_RETRY : MESSAGE_ANSWER_CANCEL;
}
