// Page streams: the upgrade, frames in and out, and the limits against slow or hostile pages.
#include "meet/pages.h"

#include <cstring>

// Keeps a fixed table of WebSocket streams and carries messages between their byte buffers and the
// meeting logic. A slot goes from PAGE_FREE to PAGE_UPGRADING in pageOpen, to PAGE_OPEN once the
// HTTP upgrade is answered, and back in pageRelease. Nothing here reads or writes a socket: the
// caller fills in, runs pageTakeInput and then pageCompact, sends the bytes in out and reports
// them through pageWritten. Once closeAfterWrite is set, no more input is taken and no more
// messages are queued.
Page pages[MEET_PAGE_CAPACITY];

namespace {

char requiredOrigin[PAGE_ORIGIN_CHARS];

constexpr uint8_t CLOSE_PROTOCOL_ERROR[2] = {0x03, 0xEA};  // 1002
constexpr uint8_t CLOSE_TOO_BIG[2] = {0x03, 0xF1};         // 1009
constexpr char REFUSAL[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

bool queueBytes(Page& p, const uint8_t* bytes, int32_t count, uint32_t now) {
    // All or nothing: a block that does not fit leaves the queue unchanged.
    if (p.outCount + count > PAGE_OUT_BYTES) return false;
    // The stall clock starts when the queue stops being empty; otherwise a page that had been
    // quiet for long would count as stalled at its first new byte.
    if (p.outCount == 0) p.lastWritten = now;
    std::memcpy(p.out + p.outCount, bytes, static_cast<size_t>(count));
    p.outCount += count;
    return true;
}

bool queueFrame(Page& p, uint8_t opcode, const uint8_t* payload, int32_t count, uint32_t now) {
    uint8_t header[WS_MAX_HEADER_BYTES];
    int32_t h = writeFrameHeader(opcode, count, header);
    // Header and payload are checked together, so both calls below succeed. Half a frame in the
    // queue would make the page misread everything after it.
    if (p.outCount + h + count > PAGE_OUT_BYTES) return false;
    queueBytes(p, header, h, now);
    queueBytes(p, payload, count, now);
    return true;
}

// Ends the page with a close frame carrying status (or the HTTP refusal before the upgrade).
int32_t refuse(Page& p, const uint8_t status[2], uint32_t now) {
    ++meetCounters.dropped[DROP_PAGE_PROTOCOL];
    if (p.state == PAGE_UPGRADING) {
        // The size less one leaves out the string's closing zero.
        queueBytes(p, reinterpret_cast<const uint8_t*>(REFUSAL), static_cast<int32_t>(sizeof REFUSAL) - 1, now);
    } else {
        queueFrame(p, WS_CLOSE, status, 2, now);
    }
    p.closeAfterWrite = true;
    return -1;
}

}  // namespace

// Stores the site that later upgrade requests are checked against. Text that fills the buffer
// without room for its closing zero, or holds a space, control or non-ASCII character, is refused
// and the earlier setting stays.
bool pageRequireOrigin(const char* origin) {
    size_t length = std::strlen(origin);
    if (length >= sizeof requiredOrigin) return false;
    for (size_t i = 0; i < length; ++i) {
        if (origin[i] <= ' ' || origin[i] > '~') return false;
    }
    std::memcpy(requiredOrigin, origin, length + 1);
    return true;
}

// Takes the lowest free slot and returns its index, which then identifies the page in every other
// call, or -1 when the first maxPages slots are all in use.
int32_t pageOpen(int32_t socket, const NetEndpoint& peer, uint32_t nowMs, int32_t maxPages) {
    if (maxPages > MEET_PAGE_CAPACITY) maxPages = MEET_PAGE_CAPACITY;
    for (int32_t i = 0; i < maxPages; ++i) {
        Page& p = pages[i];
        if (p.state != PAGE_FREE) continue;
        p.state = PAGE_UPGRADING;
        p.closeAfterWrite = false;
        p.socket = socket;
        p.peer = peer;
        p.opened = nowMs;
        p.lastWritten = nowMs;
        p.inCount = 0;
        p.inUsed = 0;
        p.outCount = 0;
        ++meetCounters.pagesOpened;
        return i;
    }
    return -1;
}

// Returns the number of frames handled, 0 while the upgrade request is incomplete, or -1 once the
// page is to close after its queued bytes are sent.
int32_t pageTakeInput(int32_t page, uint32_t nowMs, MeetOutbox* out) {
    Page& p = pages[page];
    if (p.closeAfterWrite) return -1;
    if (p.state == PAGE_UPGRADING) {
        char accept[WS_ACCEPT_CHARS];
        int32_t used = 0;
        int32_t result = parseUpgradeRequest(p.in, p.inCount, &used, accept, requiredOrigin);
        if (result == WS_NEED_MORE) return 0;
        if (result != WS_DONE) return refuse(p, CLOSE_PROTOCOL_ERROR, nowMs);
        uint8_t reply[160];
        queueBytes(p, reply, writeUpgradeReply(accept, reply), nowMs);
        p.state = PAGE_OPEN;
        // Frames may arrive in the same read as the request, so parsing goes on right behind it.
        p.inUsed = used;
    }
    int32_t frames = 0;
    // The limit keeps one busy page from holding up the rest. When it is reached, whole frames may
    // still wait in the buffer, so a full count calls for another turn.
    while (frames < PAGE_FRAMES_PER_TURN) {
        WsFrame frame;
        int32_t result = parseFrame(p.in + p.inUsed, p.inCount - p.inUsed, &frame);
        if (result == WS_NEED_MORE) break;
        if (result == WS_TOO_BIG) return refuse(p, CLOSE_TOO_BIG, nowMs);
        if (result != WS_DONE) return refuse(p, CLOSE_PROTOCOL_ERROR, nowMs);
        // Points into the input buffer, so the bytes must not move until the frame is handled;
        // that is why compaction is a separate call.
        const uint8_t* payload = p.in + p.inUsed + frame.headerBytes;
        p.inUsed += frame.headerBytes + frame.payloadBytes;
        ++frames;
        if (frame.opcode == WS_BINARY) {
            MeetEndpoint from = {p.peer, page};
            meetTakeDatagram(from, payload, frame.payloadBytes, nowMs, out);
        } else if (frame.opcode == WS_PING) {
            if (!queueFrame(p, WS_PONG, payload, frame.payloadBytes, nowMs)) ++meetCounters.dropped[DROP_PAGE_BACKLOG];
        } else if (frame.opcode == WS_CLOSE) {
            // Echoes just the two status bytes and drops any reason text; a payload too short for
            // a status is answered with an empty close.
            queueFrame(p, WS_CLOSE, payload, frame.payloadBytes < 2 ? 0 : 2, nowMs);
            p.closeAfterWrite = true;
            return -1;
        }
    }
    return frames;
}

// Moves the unparsed rest to the front to make room for more input. With 100 bytes held and 60
// used, 40 move and inUsed returns to 0.
void pageCompact(int32_t page) {
    Page& p = pages[page];
    if (p.inUsed == 0) return;
    std::memmove(p.in, p.in + p.inUsed, static_cast<size_t>(p.inCount - p.inUsed));
    p.inCount -= p.inUsed;
    p.inUsed = 0;
}

bool pageQueueMessage(int32_t page, const uint8_t* bytes, int32_t count, uint32_t nowMs) {
    Page& p = pages[page];
    if (p.state != PAGE_OPEN || p.closeAfterWrite || !queueFrame(p, WS_BINARY, bytes, count, nowMs)) {
        ++meetCounters.dropped[DROP_PAGE_BACKLOG];
        return false;
    }
    return true;
}

// Drops the first count bytes after a send; count must not exceed outCount. Each report restarts
// the stall clock, so a slow page that keeps reading stays open.
void pageWritten(int32_t page, int32_t count, uint32_t nowMs) {
    Page& p = pages[page];
    std::memmove(p.out, p.out + count, static_cast<size_t>(p.outCount - count));
    p.outCount -= count;
    p.lastWritten = nowMs;
}

bool pageTimedOut(int32_t page, uint32_t nowMs) {
    const Page& p = pages[page];
    // Counted from the opening and not from the last byte, so sending a request in small pieces
    // gains no time. The unsigned difference also holds when the clock wraps.
    if (p.state == PAGE_UPGRADING && nowMs - p.opened >= PAGE_UPGRADE_MS) return true;
    return p.outCount > 0 && nowMs - p.lastWritten >= PAGE_STALL_MS;
}

void pageRelease(int32_t page, MeetOutbox* out) {
    // Comes first, so the meeting logic lets go of this index before pageOpen can give it to a new
    // page.
    meetPageClosed(page, out);
    pages[page].state = PAGE_FREE;
    pages[page].socket = -1;
}
