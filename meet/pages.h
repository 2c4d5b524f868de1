// Pages on the meeting server: one WebSocket stream per browser copy, its buffers and limits.
#pragma once
#include <cstdint>

#include "meet/rooms.h"
#include "meet/websocket.h"

constexpr int32_t PAGE_IN_BYTES = 4096;    // an upgrade request, or a frame of the largest datagram, fits
constexpr int32_t PAGE_OUT_BYTES = 16384;  // about a second of a fast line; beyond it datagrams are dropped
constexpr uint32_t PAGE_UPGRADE_MS = 5000;   // a stream that has not upgraded by then is closed
constexpr uint32_t PAGE_STALL_MS = 10000;    // a page that reads nothing while output waits this long is closed
constexpr int32_t PAGE_FRAMES_PER_TURN = 256;

enum PageState : uint8_t { PAGE_FREE = 0, PAGE_UPGRADING = 1, PAGE_OPEN = 2 };

struct Page {
    uint8_t state;
    bool closeAfterWrite;  // the last bytes (a refusal, a close frame) are queued
    int32_t socket;
    NetEndpoint peer;
    uint32_t opened;
    uint32_t lastWritten;  // when output last moved, or was queued into an empty buffer
    int32_t inCount;
    int32_t inUsed;  // bytes at the front of in already taken
    int32_t outCount;
    uint8_t in[PAGE_IN_BYTES];
    uint8_t out[PAGE_OUT_BYTES];
};

extern Page pages[MEET_PAGE_CAPACITY];

// The one site whose pages may connect ("https://zor.example"), as the
// browser names it in the Origin header; empty (the default): any page.
// False, and nothing changed, when it is too long or not printable ASCII.
constexpr int32_t PAGE_ORIGIN_CHARS = 256;
bool pageRequireOrigin(const char* origin);

// A new stream: its page number, or -1 when maxPages are open.
int32_t pageOpen(int32_t socket, const NetEndpoint& peer, uint32_t nowMs, int32_t maxPages);

// Takes what has arrived in in: the upgrade, then up to PAGE_FRAMES_PER_TURN
// frames; meet requests and game datagrams go to meetTakeDatagram. Returns
// the frames taken, or -1 when the page broke the protocol or a limit and
// must close. Relayed bytes stay in in until pageCompact, so send out first.
int32_t pageTakeInput(int32_t page, uint32_t nowMs, MeetOutbox* out);
void pageCompact(int32_t page);

// Queues one datagram as a binary frame; false (dropped and counted) when
// the page's output is full.
bool pageQueueMessage(int32_t page, const uint8_t* bytes, int32_t count, uint32_t nowMs);

// Output sent: moves the buffer along.
void pageWritten(int32_t page, int32_t count, uint32_t nowMs);

// True when the page has outlived its upgrade time or stalled its output.
bool pageTimedOut(int32_t page, uint32_t nowMs);

// Frees the page (its room closes, the other member is told); the caller closes the socket.
void pageRelease(int32_t page, MeetOutbox* out);
