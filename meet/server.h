// The meeting server's event loop: the UDP socket, the page listener and the log.
#pragma once
#include <atomic>
#include <cstdint>

#include "meet/rooms.h"

constexpr uint16_t MEET_DEFAULT_UDP_PORT = 7412;
constexpr uint16_t MEET_DEFAULT_PAGE_PORT = 7413;

struct MeetOptions {
    uint16_t udpPort = MEET_DEFAULT_UDP_PORT;   // 0: any free port
    uint16_t pagePort = MEET_DEFAULT_PAGE_PORT; // 0: any free port
    bool pages = true;
    int32_t maxPages = 1024;
    uint32_t statusEveryMs = 60000;
    MeetLimits limits;
};

// Set from a signal handler or another thread: meetRun returns soon after.
extern std::atomic<bool> meetStopRequested;

// Opens the sockets and clears the tables; false (with a log line) when a
// port cannot be had. *udpPort and *pagePort receive the bound ports.
bool meetOpen(const MeetOptions& options, uint16_t* udpPort, uint16_t* pagePort);
// Serves until meetStopRequested; then closes every socket.
void meetRun();
