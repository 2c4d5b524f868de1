// The watch over the clock handshake: the notice, the 30-second question and the Escape abort.
#pragma once
#include <cstdint>

constexpr uint32_t LINK_DEADLINE_MS = 30000;

constexpr const char* NOTICE_CAPTION = "ZOR-3D-NET " ZOR_VERSION;  // ZOR_VERSION: set by the build
constexpr const char* TEXT_CONNECTION_NOTICE =
    "Press OK To Attempt Connection...\n"
    "This Message Will Then Disappear While Attempting To Connect In Background...\n"
    "Press Escape At Any Time To Abort During Attempted Connection...";
constexpr const char* TEXT_NO_CONNECTION = "No Connection For 30 Seconds... Retry?";
constexpr const char* TEXT_CONNECTION_ABORTED = "Connection Aborted!";

// Handshake loops. watching = false: shows the notice and arms the deadline.
// watching = true: ends the process with exit code 9 on Escape or on Cancel
// of the question shown once the deadline has passed; Retry re-arms it.
// The notice is shown once per process.
void checkLink(bool watching);
// Meeting by code: the notice to show instead of TEXT_CONNECTION_NOTICE (it names the room).
void setConnectionNotice(const char* text);
bool connectionNoticeShown();
// The notice as at process start: not shown, the usual text (resetNetState).
void resetWatchdog();
