// Headless keyboard and message boxes: scripted key states and scripted answers.
#include <cstdio>

#include "platform/headless/headless.h"
#include "platform/headless/internal.h"
#include "platform/keys.h"
#include "platform/msgbox.h"

namespace {

constexpr int32_t KEY_CODE_COUNT = 256;

bool keysDown[KEY_CODE_COUNT];
bool keyChanged;
MessageBoxAnswer scriptedAnswer = MESSAGE_ANSWER_OK;

const char* answerName(MessageBoxAnswer answer) {
    switch (answer) {
        case MESSAGE_ANSWER_RETRY: return "Retry";
        case MESSAGE_ANSWER_CANCEL: return "Cancel";
        default: return "OK";
    }
}

}  // namespace

// Like the windowed build: before the window exists only Escape is known.
bool keyHeld(int32_t keyCode) {
    if (keyCode < 0 || keyCode >= KEY_CODE_COUNT) return false;
    if (!headlessWindowExists && keyCode != KEY_CODE_ESCAPE) return false;
    return keysDown[keyCode];
}

void headlessSetKey(int32_t keyCode, bool held) {
    if (keyCode < 0 || keyCode >= KEY_CODE_COUNT || keysDown[keyCode] == held) return;
    keysDown[keyCode] = held;
    keyChanged = true;
}

void headlessReleaseAllKeys() {
    for (int32_t code = 0; code < KEY_CODE_COUNT; code++) headlessSetKey(code, false);
}

bool headlessTakeKeyChange() {
    bool changed = keyChanged;
    keyChanged = false;
    return changed;
}

// An OK box can only be answered OK. A Retry/Cancel box takes Retry only when
// the script says so; any other answer cancels, so a script never waits forever.
MessageBoxAnswer showMessageBox(const char* text, const char* caption, MessageBoxButtons buttons) {
    MessageBoxAnswer answer = MESSAGE_ANSWER_OK;
    if (buttons == MESSAGE_BOX_RETRY_CANCEL)
        answer = scriptedAnswer == MESSAGE_ANSWER_RETRY ? MESSAGE_ANSWER_RETRY : MESSAGE_ANSWER_CANCEL;
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    std::fprintf(stderr, "  %s -> %s\n", buttons == MESSAGE_BOX_RETRY_CANCEL ? "[Retry] [Cancel]" : "[OK]",
                 answerName(answer));
    std::fflush(stderr);
    headlessFollowRealTimeUntilWindow();
    return answer;
}

void headlessSetAnswer(MessageBoxAnswer answer) { scriptedAnswer = answer; }
