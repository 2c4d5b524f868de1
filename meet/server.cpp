// The one loop of zor-meet: wait, take datagrams in batches, serve pages, sweep, log.
#include "meet/server.h"

#include <cstdio>
#include <ctime>

#include "meet/pages.h"
#include "platform/waiter.h"

// Carries bytes between the sockets and the room tables from a single loop. meetOpen sets up the
// shared state here and must succeed before meetRun, which waits for ready sockets, hands their
// bytes to the rooms and sends the answers collected in one outbox. Queued sends can point into
// the receive buffers, so the outbox is flushed before those are reused. Pages pass through
// acceptPages, servePage and closePage, while elapsed time drives the sweep, the page check and
// the status line. The flag is atomic because a signal handler or another thread may set it while
// the loop reads it.
std::atomic<bool> meetStopRequested{false};

namespace {

constexpr uint32_t TOKEN_UDP = 0;
constexpr uint32_t TOKEN_LISTENER = 1;
// Page n is watched under token n + 2, so page 5 is token 7; meetRun subtracts this again to find
// the page.
constexpr uint32_t TOKEN_FIRST_PAGE = 2;
constexpr int32_t BATCH = 64;
constexpr int32_t BATCHES_PER_WAKE = 32;  // then the pages get their turn
constexpr int32_t ACCEPTS_PER_WAKE = 64;
constexpr uint32_t SWEEP_EVERY_MS = 100;   // every room is looked at within 5 s
// With 65536 slots one sweep looks at 1310 of them, which spreads the work over many wakes instead
// of stalling one.
constexpr int32_t SWEEP_ROOMS = MEET_ROOM_CAPACITY / 50;
constexpr uint32_t PAGE_CHECK_EVERY_MS = 1000;

MeetOptions options;
int32_t udpSocket = -1;
int32_t listener = -1;
int32_t waiter = -1;
// One buffer for each receive slot. Relayed datagrams are sent straight from here, so a batch must
// be flushed before the next receive overwrites it.
uint8_t batchBytes[BATCH][MEET_MAX_RELAY_BYTES];
DatagramSlot batch[BATCH];
// As large as the outbox, so a flush fits even when every send is a UDP datagram.
DatagramSlot outgoing[MEET_OUTBOX_CAPACITY];
MeetOutbox outbox;
// What the waiter was last told about write interest in each page's socket.
bool watchingWrite[MEET_PAGE_CAPACITY];
int32_t openPages;
// The counters as of the last status line; logFigures reports the difference, so its figures cover
// one interval.
MeetCounters lastCounters;

void logLine(const char* text) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm utc;
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    std::fprintf(stderr, "%s zor-meet: %s\n", stamp, text);
    std::fflush(stderr);
}

// Writes until the queue is empty or the socket takes no more. It does not close the page when a
// write fails: flushOutbox calls it for other pages than the one being served, and closing is left
// to servePage and checkPages.
void writePage(int32_t page, uint32_t now) {
    Page& p = pages[page];
    while (p.outCount > 0) {
        int32_t put = ioStreamWrite(p.socket, p.out, p.outCount);
        if (put <= 0) break;
        pageWritten(page, put, now);
    }
    // Write readiness is wanted just while bytes are left over, since a socket with nothing to
    // send would wake the loop for no work. The waiter is called on a change alone.
    bool want = p.outCount > 0;
    if (want != watchingWrite[page]) {
        waiterWatch(waiter, p.socket, TOKEN_FIRST_PAGE + static_cast<uint32_t>(page), want);
        watchingWrite[page] = want;
    }
}

void closePage(int32_t page);

// Sends what the rooms asked for: UDP in one batch, page messages as frames.
void flushOutbox(uint32_t now) {
    int32_t datagrams = 0;
    for (int32_t i = 0; i < outbox.count; ++i) {
        const MeetSend& s = outbox.sends[i];
        if (s.to.page >= 0) {
            // The rooms may still address a page that has left the open state; its message is
            // skipped here.
            if (pages[s.to.page].state == PAGE_OPEN && pageQueueMessage(s.to.page, s.bytes, s.count, now)) {
                writePage(s.to.page, now);
            }
            continue;
        }
        DatagramSlot& d = outgoing[datagrams++];
        d.peer = s.to.where;
        d.bytes = const_cast<uint8_t*>(s.bytes);
        d.count = s.count;
    }
    if (datagrams > 0) ioSendBatch(udpSocket, outgoing, datagrams);
    outbox.count = 0;
}

void takeDatagrams(uint32_t now) {
    // Takes at most 32 batches of 64, or 2048 datagrams, so a UDP flood cannot keep the pages
    // waiting.
    for (int32_t turn = 0; turn < BATCHES_PER_WAKE; ++turn) {
        int32_t got = ioReceiveBatch(udpSocket, batch, BATCH);
        for (int32_t i = 0; i < got; ++i) {
            MeetEndpoint from = {batch[i].peer, -1};
            meetTakeDatagram(from, batch[i].bytes, batch[i].count, now, &outbox);
        }
        // Must come before the next ioReceiveBatch, because the queued sends may still point into
        // batchBytes.
        flushOutbox(now);
        // A batch that is not full means the socket has run dry, which saves one more receive
        // call.
        if (got < BATCH) return;
    }
}

void closePage(int32_t page) {
    Page& p = pages[page];
    // The waiter lets go of the socket while the descriptor is still open; once closed, its number
    // may be given to a new connection.
    waiterForget(waiter, p.socket);
    ioClose(p.socket);
    watchingWrite[page] = false;
    // Queues the notice for the room's other member, so callers flush the outbox after closing if
    // it is to be sent.
    pageRelease(page, &outbox);
    --openPages;
}

void acceptPages(uint32_t now) {
    for (int32_t n = 0; n < ACCEPTS_PER_WAKE; ++n) {
        NetEndpoint peer;
        int32_t socket = ioAccept(listener, &peer);
        if (socket < 0) return;
        // The source's rate is checked first, so a source over it does not take up a page slot.
        // Either refusal gives -1, and the socket is then closed here because no page owns it.
        int32_t page = meetAdmitSource(peer, now) ? pageOpen(socket, peer, now, options.maxPages) : -1;
        if (page < 0) {
            ioClose(socket);
            continue;
        }
        ++openPages;
        watchingWrite[page] = false;
        waiterWatch(waiter, socket, TOKEN_FIRST_PAGE + static_cast<uint32_t>(page), false);
    }
}

void servePage(int32_t page, uint32_t now) {
    Page& p = pages[page];
    if (p.state == PAGE_FREE) return;
    bool ended = false;
    // Reads until the socket runs dry, the stream ends or the buffer stays full. The end is only
    // noted in ended, so that frames which arrived before it are still handled below.
    while (p.inCount < PAGE_IN_BYTES) {
        int32_t got = ioStreamRead(p.socket, p.in + p.inCount, PAGE_IN_BYTES - p.inCount);
        if (got == IO_CLOSED) ended = true;
        if (got <= 0) break;
        p.inCount += got;
        if (p.inCount < PAGE_IN_BYTES) break;
        // A full buffer: take what is complete, then read on.
        if (pageTakeInput(page, now, &outbox) < 0) break;
        flushOutbox(now);
        pageCompact(page);
        // Still full after taking input and compacting: another read would have no room, so the
        // loop stops.
        if (p.inCount == PAGE_IN_BYTES) break;
    }
    int32_t taken;
    do {
        // A turn that took the full PAGE_FRAMES_PER_TURN may have left complete frames behind, so
        // it is repeated. Each turn is flushed before compacting, as queued sends may point into
        // the input buffer.
        taken = pageTakeInput(page, now, &outbox);
        flushOutbox(now);
        pageCompact(page);
    } while (taken == PAGE_FRAMES_PER_TURN);
    writePage(page, now);
    // With closeAfterWrite set, a page whose last bytes are not out yet stays open; a later call
    // here or checkPages closes it.
    if (ended || (p.closeAfterWrite && p.outCount == 0)) {
        closePage(page);
        flushOutbox(now);
    }
}

void checkPages(uint32_t now) {
    for (int32_t page = 0; page < MEET_PAGE_CAPACITY; ++page) {
        if (pages[page].state == PAGE_FREE) continue;
        bool timedOut = pageTimedOut(page, now);
        // The second test catches pages whose last bytes went out through flushOutbox, which
        // writes but does not close.
        if (timedOut || (pages[page].closeAfterWrite && pages[page].outCount == 0)) {
            if (timedOut) ++meetCounters.pagesTimedOut;
            closePage(page);
        }
    }
    flushOutbox(now);
}

void logFigures(uint32_t elapsedMs) {
    int32_t waiting = 0, paired = 0;
    meetRoomFigures(&waiting, &paired);
    const MeetCounters& c = meetCounters;
    // Never zero, since the rates are divided by it: 60000 ms gives 60, and 400 ms counts as 1.
    uint64_t seconds = elapsedMs < 1000 ? 1 : elapsedMs / 1000;
    char drops[512];
    int32_t used = 0;
    drops[0] = '\0';
    for (int32_t k = 0; k < MEET_DROP_KINDS; ++k) {
        uint64_t d = c.dropped[k] - lastCounters.dropped[k];
        // An entry is added only while more than 40 bytes are left in drops; kinds with no drops
        // in this interval are left out.
        if (d == 0 || used >= static_cast<int32_t>(sizeof drops) - 40) continue;
        used += std::snprintf(drops + used, sizeof drops - static_cast<size_t>(used), " %s %llu", meetDropName(k),
                              static_cast<unsigned long long>(d));
    }
    char line[1024];
    std::snprintf(line, sizeof line,
                  "rooms %d waiting, %d paired; pages %d; in %llu datagrams (%llu/s); relayed %llu datagrams "
                  "(%llu/s), %llu bytes; rooms opened %llu, expired %llu; pages timed out %llu; dropped:%s",
                  waiting, paired, openPages, static_cast<unsigned long long>(c.datagramsIn - lastCounters.datagramsIn),
                  static_cast<unsigned long long>((c.datagramsIn - lastCounters.datagramsIn) / seconds),
                  static_cast<unsigned long long>(c.relayedDatagrams - lastCounters.relayedDatagrams),
                  static_cast<unsigned long long>((c.relayedDatagrams - lastCounters.relayedDatagrams) / seconds),
                  static_cast<unsigned long long>(c.relayedBytes - lastCounters.relayedBytes),
                  static_cast<unsigned long long>(c.roomsOpened - lastCounters.roomsOpened),
                  static_cast<unsigned long long>(c.roomsExpired - lastCounters.roomsExpired),
                  static_cast<unsigned long long>(c.pagesTimedOut - lastCounters.pagesTimedOut), used == 0 ? " none" : drops);
    logLine(line);
    lastCounters = c;
}

}  // namespace

bool meetOpen(const MeetOptions& given, uint16_t* udpPort, uint16_t* pagePort) {
    options = given;
    uint8_t secret[16];
    if (!ioSecureRandom(secret, 16)) {
        logLine("no secure random bytes from the system; not starting");
        return false;
    }
    // Comes before lastCounters is copied, so the first status line counts from the state
    // meetStart leaves.
    meetStart(options.limits, secret);
    for (int32_t i = 0; i < BATCH; ++i) batch[i] = {{}, batchBytes[i], MEET_MAX_RELAY_BYTES, 0};
    for (Page& p : pages) p.state = PAGE_FREE;
    outbox.count = 0;
    openPages = 0;
    lastCounters = meetCounters;
    char line[512];
    waiter = waiterOpen();
    udpSocket = ioOpenUdp(options.udpPort);
    if (waiter < 0 || udpSocket < 0) {
        std::snprintf(line, sizeof line, "cannot use UDP port %u (in use, or not allowed); not starting", options.udpPort);
        logLine(line);
        return false;
    }
    waiterWatch(waiter, udpSocket, TOKEN_UDP, false);
    *udpPort = ioBoundPort(udpSocket);
    *pagePort = 0;
    if (options.pages) {
        listener = ioListenStream(options.pagePort, 512);
        if (listener < 0) {
            std::snprintf(line, sizeof line, "cannot use TCP port %u for pages (in use, or not allowed); not starting",
                          options.pagePort);
            logLine(line);
            // The UDP socket is already open at this point and would otherwise outlive the failed
            // start.
            ioClose(udpSocket);
            return false;
        }
        waiterWatch(waiter, listener, TOKEN_LISTENER, false);
        *pagePort = ioBoundPort(listener);
    }
    std::snprintf(line, sizeof line,
                  "serving on UDP port %u, pages on TCP port %u; at most %d rooms, %d pages, %u bits/s a room, "
                  "%u bits/s relayed in all; rooms wait %u s, close after %u s idle; codes start with %c%s",
                  *udpPort, *pagePort, options.limits.maxRooms, options.maxPages, options.limits.maxRoomBitsPerSecond,
                  options.limits.maxRelayBitsPerSecond, options.limits.waitMs / 1000, options.limits.idleMs / 1000,
                  options.limits.codePrefix != '\0' ? options.limits.codePrefix : '*',
                  options.limits.relayOnly ? "; every room relayed, no address told" : "");
    logLine(line);
    return true;
}

void meetRun() {
    static uint32_t ready[256];
    uint32_t lastSweep = ioMilliseconds();
    uint32_t lastPageCheck = lastSweep;
    uint32_t lastStatus = lastSweep;
    while (!meetStopRequested.load()) {
        // The timeout of 100 ms keeps the sweep, the timers and the stop flag served when no
        // traffic arrives.
        int32_t count = waiterWait(waiter, ready, 256, static_cast<int32_t>(SWEEP_EVERY_MS));
        uint32_t now = ioMilliseconds();
        for (int32_t i = 0; i < count; ++i) {
            if (ready[i] == TOKEN_UDP) {
                takeDatagrams(now);
            } else if (ready[i] == TOKEN_LISTENER) {
                acceptPages(now);
            } else {
                servePage(static_cast<int32_t>(ready[i] - TOKEN_FIRST_PAGE), now);
            }
        }
        // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
        // 0x60 is 112 ms.
        if (now - lastSweep >= SWEEP_EVERY_MS) {
            meetSweep(now, SWEEP_ROOMS);
            lastSweep = now;
        }
        if (now - lastPageCheck >= PAGE_CHECK_EVERY_MS) {
            checkPages(now);
            lastPageCheck = now;
        }
        if (options.statusEveryMs > 0 && now - lastStatus >= options.statusEveryMs) {
            logFigures(now - lastStatus);
            lastStatus = now;
        }
    }
    for (int32_t page = 0; page < MEET_PAGE_CAPACITY; ++page) {
        if (pages[page].state != PAGE_FREE) closePage(page);
    }
    // Notices queued by the closing pages are discarded, not sent.
    outbox.count = 0;
    ioClose(listener);
    ioClose(udpSocket);
    ioClose(waiter);
    listener = udpSocket = waiter = -1;
    logLine("stopped");
}
