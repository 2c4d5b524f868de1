// Platform service: modal message boxes, usable before any window exists.
#pragma once
#include <cstdint>

enum MessageBoxButtons : int32_t { MESSAGE_BOX_OK = 0, MESSAGE_BOX_RETRY_CANCEL = 1 };
enum MessageBoxAnswer : int32_t { MESSAGE_ANSWER_OK = 1, MESSAGE_ANSWER_RETRY = 4, MESSAGE_ANSWER_CANCEL = 2 };

// Network set-up and watchdog: shows text with caption and waits for the
// user's answer. Text lines are separated by '\n'.
MessageBoxAnswer showMessageBox(const char* text, const char* caption, MessageBoxButtons buttons);
