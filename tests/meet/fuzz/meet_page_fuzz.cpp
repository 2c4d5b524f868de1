// Fuzz target: the bytes of one page's stream, arriving in pieces, through the upgrade and the frames.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "meet/pages.h"

namespace {

MeetOutbox outbox;

}  // namespace

// The first byte sets the size of the pieces the stream arrives in, and
// its top bit whether the server takes only pages of one site.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t secret[16] = {};
    if (size == 0) return 0;
    meetStart(MeetLimits(), secret);
    for (Page& p : pages) p.state = PAGE_FREE;
    NetEndpoint peer = {};
    int32_t page = pageOpen(-1, peer, 0, 1);
    pageRequireOrigin((data[0] & 0x80) != 0 ? "http://x" : "");
    size_t piece = 1 + data[0] % 97;
    uint32_t now = 0;
    for (size_t at = 1; at < size; at += piece) {
        Page& p = pages[page];
        size_t count = size - at < piece ? size - at : piece;
        if (count > static_cast<size_t>(PAGE_IN_BYTES - p.inCount)) count = static_cast<size_t>(PAGE_IN_BYTES - p.inCount);
        std::memcpy(p.in + p.inCount, data + at, count);
        p.inCount += static_cast<int32_t>(count);
        now += 10;
        int32_t taken;
        do {
            outbox.count = 0;
            taken = pageTakeInput(page, now, &outbox);
            for (int32_t i = 0; i < outbox.count; ++i) {
                if (outbox.sends[i].to.page == page) pageQueueMessage(page, outbox.sends[i].bytes, outbox.sends[i].count, now);
            }
            pageCompact(page);
        } while (taken == PAGE_FRAMES_PER_TURN);
        if (taken < 0) break;
        if (p.inUsed != 0 || p.inCount > PAGE_IN_BYTES || p.outCount > PAGE_OUT_BYTES) __builtin_trap();
        // The page reads a little now and then.
        if (p.outCount > 0 && (data[at] & 1) != 0) pageWritten(page, p.outCount / 2, now);
    }
    outbox.count = 0;
    pageRelease(page, &outbox);
    return 0;
}
