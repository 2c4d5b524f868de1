// Two copies of the game in network play on a virtual clock (see match.h).
#include "tests/net/converge/match.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "content/assets.h"
#include "content/rockshapes.h"
#include "net/handshake.h"
#include "net/peer.h"
#include "net/watchdog.h"
#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "render/framebuffer.h"
#include "shell/clock.h"
#include "shell/frame.h"
#include "sim/modes.h"
#include "sim/random.h"
#include "sim/rocks.h"
#include "core/world.h"
#include "sound/mixer.h"
#include "tests/net/converge/channel_sockets.h"

namespace {

constexpr int32_t MAX_DATAGRAM = 2048;

// What the test process tells a copy before each of its frames.
struct FrameOrder {
    uint32_t advanceMs;  // extra clock time before the frame (jitter)
    uint32_t datagrams;  // followed by that many DatagramHeader + bytes
};

struct DatagramHeader {
    uint32_t address;
    uint16_t port;
    int32_t length;
};

// What a copy answers after each frame.
struct FrameReport {
    uint32_t clockMs;     // the platform clock while the frame ran
    uint32_t tick;        // tickCount after the frame
    uint32_t ticksRun;
    uint64_t rockField;   // a digest of every live rock
    int32_t gameMode;
    uint32_t packetsSent, packetsReceived, lastAcceptedTick;
    uint64_t frameMicros;
    uint32_t sent;        // followed by that many lengths + bytes
};

bool readAll(int fd, void* to, size_t n) {
    uint8_t* p = static_cast<uint8_t*>(to);
    while (n > 0) {
        ssize_t got = read(fd, p, n);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const void* from, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(from);
    while (n > 0) {
        ssize_t put = write(fd, p, n);
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

uint64_t realMicros() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

// Every live rock: slot, size, position and velocity.
uint64_t rockFieldDigest() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) {
        for (int32_t k = 0; k < 4; ++k) {
            h ^= (v >> (8 * k)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    mix(world.rockGroupCount);
    for (int32_t i = 0; i < MAX_ROCKS; ++i) {
        const Rock& r = world.rocks[i];
        if (!rockAlive(i, r.size)) continue;
        mix(static_cast<uint32_t>(i));
        mix(static_cast<uint32_t>(r.size));
        mix(static_cast<uint32_t>(r.x));
        mix(static_cast<uint32_t>(r.z));
        mix(static_cast<uint32_t>(rockVelocityX(i)));
        mix(static_cast<uint32_t>(rockVelocityZ(i)));
    }
    return h;
}

bool within(uint32_t tick, uint32_t from, uint32_t every, uint32_t hold) {
    return tick >= from && (tick - from) % every < hold;
}

// Key layout 0 once P has started the game: O thrust, W right, Q left, P fire.
// Out of play (before the first game and after a game over) the pilot presses
// and releases P until the next game starts. The two pilots begin at
// different times (two ships started in the same tick stand on each other).
void holdPilotKeys(Pilot pilot, uint32_t tick, bool playing) {
    bool left = pilot == PILOT_LEFT_TURNS;
    uint32_t from = left ? 1400 : 960;
    bool active = pilot != PILOT_TITLE && tick >= from;
    bool start = active && !playing && (tick - from) % 400 < 60;
    bool flying = active && playing;
    uint32_t fireEvery = left ? 52 : 40;
    headlessSetKey('P', start || (flying && within(tick, from, fireEvery, 3)));
    headlessSetKey('W', flying && pilot == PILOT_RIGHT_TURNS);
    headlessSetKey('Q', flying && left);
    headlessSetKey('O', flying && within(tick, from + 20, 320, 20));
}

constexpr uint32_t COPY_TOKENS[2] = {TOKEN_MARK | 0xA0, TOKEN_MARK | 0xB0};
constexpr uint32_t RESTARTED_TOKEN = TOKEN_MARK | 0xC0;

void startGameOfCopy() {
    decodeSamples();
    openAudio();
    createMainWindow();
    openFrameBuffer();
    randomWarmUp();
    generateRockShapes();
    startGame();
    fadeTo(0x800000, 0x10000, 0);
}

// The copy's window, its platform clock at counterMs and the link open on
// the test's channel.
void openCopy(const MatchPlan& plan, int32_t copy, uint32_t counterMs) {
    const CopyPlan& own = copy == 0 ? plan.a : plan.b;
    headlessSetFrameMs(static_cast<int32_t>(own.frameMs));
    headlessSetClientSize(64, 48);
    headlessSetWaveDevicePresent(false);
    decodeTextures();
    headlessAdvanceClock(counterMs);
    resetClock();
    peerLink.minimumRoundTrip = UNMEASURED_ROUND_TRIP;
    peerLink.sendBudget = sendBudgetFor(plan.bitsPerSecond);
    uint16_t ownPort = copy == 0 ? MATCH_PORT_A : MATCH_PORT_B;
    uint16_t otherPort = copy == 0 ? MATCH_PORT_B : MATCH_PORT_A;
    openPeerLink("127.0.0.1", ownPort, "127.0.0.1", otherPort);
}

// A copy started again: its handshake begun; the game itself starts once the
// handshake is over, as in zorStart.
void restartCopy(const MatchPlan& plan, int32_t copy) {
    openCopy(plan, copy, plan.counterStartMs[copy] + plan.restart.atMs + plan.restart.downMs);
    checkLink(false);
    startHandshake(clockRuleLeads(), RESTARTED_TOKEN);
}

// The game's start-up as zorMain does it, but with the clocks set as the
// plan says instead of the handshake.
void startCopy(const MatchPlan& plan, int32_t copy) {
    openCopy(plan, copy, plan.counterStartMs[copy]);
    // The handshake as it ends between the two: roles and tokens known.
    startHandshake(clockRuleLeads(), COPY_TOKENS[copy]);
    handshake.opponentToken = COPY_TOKENS[1 - copy];
    handshake.settled = true;
    uint32_t startMs = static_cast<uint32_t>(uint64_t{plan.startTick} * 1000u / TICKS_PER_SECOND);
    clockOffset = startMs + (isClockLeader() ? plan.leaderSkewMs : 0);
    if (plan.startTick != 0) {
        // Joined at that tick, as if the clock had always run.
        updateTickTarget();
        tickCount = ticksDue;
    }
    startGameOfCopy();
}

[[noreturn]] void runCopy(const MatchPlan& plan, int32_t copy, int orders, int reports, bool restarted) {
    if (restarted) {
        restartCopy(plan, copy);
    } else {
        startCopy(plan, copy);
    }
    const CopyPlan& own = copy == 0 ? plan.a : plan.b;
    Pilot pilot = copy == 0 ? plan.a.pilot : plan.b.pilot;
    static uint8_t bytes[MAX_DATAGRAM];
    FrameOrder order;
    while (readAll(orders, &order, sizeof order)) {
        headlessAdvanceClock(order.advanceMs);
        for (uint32_t n = 0; n < order.datagrams; ++n) {
            DatagramHeader header;
            if (!readAll(orders, &header, sizeof header) || header.length < 0 || header.length > MAX_DATAGRAM ||
                !readAll(orders, bytes, static_cast<size_t>(header.length)))
                _exit(3);
            channelDeliver(header.address, header.port, bytes, header.length);
        }
        holdPilotKeys(pilot, tickCount, world.gameMode == MODE_PLAYING);
        FrameReport report{};
        report.clockMs = platformTickCount() - plan.counterStartMs[copy];  // from 0 for the test's timing
        uint32_t before = tickCount;
        uint64_t started = realMicros();
        if (!handshake.settled) {
            // The handshake's loop for a frame's time: a ping or hello when
            // due, and what has come in.
            bool done = stepHandshake();
            while (!done && channelWaiting() > 0) done = stepHandshake();
            if (done) {
                finishHandshake();
                startGameOfCopy();
            }
            headlessAdvanceClock(own.frameMs);
        } else {
            runFrame();
        }
        report.frameMicros = realMicros() - started;
        report.tick = tickCount;
        report.ticksRun = tickCount - before;
        report.rockField = rockFieldDigest();
        report.gameMode = world.gameMode;
        report.packetsSent = peerLink.packetsSent;
        report.packetsReceived = peerLink.packetsReceived;
        report.lastAcceptedTick = peerLink.lastAcceptedTick;
        static uint8_t sent[4][MAX_DATAGRAM];
        int32_t lengths[4];
        while (report.sent < 4 && (lengths[report.sent] = channelTakeSent(sent[report.sent], MAX_DATAGRAM)) >= 0)
            report.sent++;
        static uint8_t message[sizeof report + sizeof sent + sizeof lengths];
        size_t used = 0;
        auto append = [&used](const void* p, size_t n) {
            std::memcpy(message + used, p, n);
            used += n;
        };
        append(&report, sizeof report);
        for (uint32_t k = 0; k < report.sent; ++k) {
            append(&lengths[k], sizeof lengths[k]);
            append(sent[k], static_cast<size_t>(lengths[k]));
        }
        if (!writeAll(reports, message, used)) _exit(4);
    }
    _exit(0);
}

struct InFlight {
    uint64_t due;
    uint64_t order;  // sending order, for equal due times
    uint16_t fromPort;
    std::vector<uint8_t> bytes;
};

struct Copy {
    pid_t pid = -1;
    int orders = -1, reports = -1;
    uint64_t clockMs = 0;  // the copy's clock before its next frame
    uint32_t tick = 0;
    uint32_t heardAt = 0;  // our tick when the last accepted tick last changed
    uint32_t lastAccepted = 0;
    int64_t lastSentTick = -1;  // of the last state packet sent
    uint64_t uplinkFreeUs = 0;  // when the uplink has sent what is queued on it
    std::vector<InFlight> inbound;
    std::vector<uint64_t> field;  // by tick: the rock field last shown at it
    std::vector<bool> shown;
};

uint32_t randomState;
uint32_t draw(uint32_t below) {
    randomState = randomState * 1664525u + 1013904223u;
    return below == 0 ? 0 : (randomState >> 8) % below;
}
bool chance(int32_t percent) { return static_cast<int32_t>(draw(100)) < percent; }

// The second copy must not keep the first one's pipes open.
bool spawn(const MatchPlan& plan, int32_t index, Copy& copy, const Copy& sibling, bool restarted) {
    int toCopy[2], fromCopy[2];
    if (pipe(toCopy) != 0 || pipe(fromCopy) != 0) return false;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(toCopy[1]);
        close(fromCopy[0]);
        if (sibling.orders >= 0) close(sibling.orders);
        if (sibling.reports >= 0) close(sibling.reports);
        runCopy(plan, index, toCopy[0], fromCopy[1], restarted);
    }
    close(toCopy[0]);
    close(fromCopy[1]);
    copy.pid = pid;
    copy.orders = toCopy[1];
    copy.reports = fromCopy[0];
    if (restarted) return true;
    copy.field.assign(plan.endTick + 1, 0);
    copy.shown.assign(plan.endTick + 1, false);
    return true;
}

void finish(Copy& copy) {
    if (copy.orders >= 0) close(copy.orders);
    if (copy.reports >= 0) close(copy.reports);
    if (copy.pid > 0) {
        int status = 0;
        waitpid(copy.pid, &status, 0);
    }
    copy.orders = copy.reports = -1;
    copy.pid = -1;
}

uint32_t eventMs(const MatchPlan& plan) {
    if (plan.restart.active) return plan.restart.atMs;
    return plan.portMove.port != 0 ? plan.portMove.atMs : 0;
}

// One frame of copy x: what is due arrives, the frame runs, what it sent is
// put on the channel.
bool runFrameOf(const MatchPlan& plan, Copy* copies, int32_t x, MatchFigures& figures) {
    Copy& copy = copies[x];
    const CopyPlan& own = x == 0 ? plan.a : plan.b;
    uint32_t advance = draw(own.jitterMs + 1);
    uint64_t now = copy.clockMs + advance;

    std::vector<Injected> injected;
    if (plan.injector) plan.injector(x, copy.tick, injected);
    std::vector<InFlight> due;
    for (size_t k = 0; k < copy.inbound.size();) {
        if (copy.inbound[k].due <= now) {
            due.push_back(std::move(copy.inbound[k]));
            copy.inbound.erase(copy.inbound.begin() + static_cast<long>(k));
        } else {
            ++k;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const InFlight& l, const InFlight& r) {
        return l.due != r.due ? l.due < r.due : l.order < r.order;
    });
    // One write per order: the copies wait on each other's pipes.
    std::vector<uint8_t> message;
    auto append = [&message](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        message.insert(message.end(), b, b + n);
    };
    FrameOrder order{advance, static_cast<uint32_t>(injected.size() + due.size())};
    append(&order, sizeof order);
    for (const Injected& i : injected) {
        DatagramHeader h{i.address, i.port, static_cast<int32_t>(i.bytes.size())};
        append(&h, sizeof h);
        append(i.bytes.data(), i.bytes.size());
    }
    for (const InFlight& d : due) {
        DatagramHeader h{matchAddress(), d.fromPort, static_cast<int32_t>(d.bytes.size())};
        append(&h, sizeof h);
        append(d.bytes.data(), d.bytes.size());
    }
    if (!writeAll(copy.orders, message.data(), message.size())) return false;

    FrameReport report;
    if (!readAll(copy.reports, &report, sizeof report)) return false;
    CopyRecord& record = figures.copies[x];
    record.frames += 1;
    record.packetsSent = report.packetsSent;
    record.packetsReceived = report.packetsReceived;
    record.lastAcceptedTick = report.lastAcceptedTick;
    // Heard again: a packet taken that the other sent after the break.
    uint32_t since = eventMs(plan);
    uint32_t sinceTick = plan.startTick + static_cast<uint32_t>(uint64_t{since} * TICKS_PER_SECOND / 1000u);
    if (since != 0 && figures.heardAgainMs[x] == UINT32_MAX && report.lastAcceptedTick != 0 &&
        static_cast<int32_t>(report.lastAcceptedTick - sinceTick) > 0)
        figures.heardAgainMs[x] = report.clockMs - since;
    if (report.lastAcceptedTick != copy.lastAccepted || copy.heardAt == 0) {
        copy.lastAccepted = report.lastAcceptedTick;
        copy.heardAt = report.tick;
    } else if (report.tick - copy.heardAt > record.longestUnheard) {
        record.longestUnheard = report.tick - copy.heardAt;
    }
    record.lastTick = report.tick;
    if (report.gameMode == MODE_PLAYING) record.playingFrames += 1;
    if (report.ticksRun > record.mostTicksInAFrame) record.mostTicksInAFrame = report.ticksRun;
    if (report.frameMicros > record.worstFrameMicros) record.worstFrameMicros = report.frameMicros;
    uint32_t shownTick = report.tick - plan.startTick;
    if (shownTick <= plan.endTick) {
        copy.field[shownTick] = report.rockField;
        copy.shown[shownTick] = true;
    }
    static uint64_t sendOrder;
    for (uint32_t k = 0; k < report.sent; ++k) {
        int32_t length = 0;
        if (!readAll(copy.reports, &length, sizeof length) || length < 0 || length > MAX_DATAGRAM) return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (!readAll(copy.reports, bytes.data(), bytes.size())) return false;
        if (length >= 6 && bytes[0] == 0xCE && bytes[1] == 0x01) {
            uint32_t tick = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | uint32_t{bytes[5]} << 24;
            if (copy.lastSentTick == tick) record.sameTickPackets += 1;
            copy.lastSentTick = tick;
        }
        // Through the copy's uplink first: queued behind what it still has to send.
        uint64_t leavesUs = uint64_t{report.clockMs} * 1000u;
        if (uint32_t rate = plan.uplinkBytesPerSecond[x]; rate != 0) {
            uint64_t start = std::max(leavesUs, copy.uplinkFreeUs);
            if ((start - leavesUs) * rate / 1000000u > plan.uplinkQueueBytes) {
                record.droppedAtQueue += 1;
                continue;
            }
            copy.uplinkFreeUs = start + (uint64_t{static_cast<uint32_t>(length)} + 28u) * 1000000u / rate;
            leavesUs = copy.uplinkFreeUs;
        }
        const MatchPlan::PortMove& move = plan.portMove;
        uint16_t fromPort = x == 0 ? MATCH_PORT_A : MATCH_PORT_B;
        if (move.port != 0 && move.copy == x && report.clockMs >= move.atMs) fromPort = move.port;
        const ChannelPlan& c = plan.channel;
        if (chance(c.lossPercent)) continue;
        uint64_t at = leavesUs / 1000u + c.delayMs + draw(c.jitterMs + 1);
        if (chance(c.reorderPercent)) at += c.reorderMs;
        Copy& other = copies[1 - x];
        if (chance(c.duplicatePercent)) other.inbound.push_back({at + draw(c.jitterMs + 1), sendOrder++, fromPort, bytes});
        other.inbound.push_back({at, sendOrder++, fromPort, std::move(bytes)});
    }
    copy.clockMs = uint64_t{report.clockMs} + own.frameMs;
    copy.tick = report.tick;
    return true;
}

void compareFields(const MatchPlan& plan, const Copy* copies, MatchFigures& figures) {
    bool apart = false;
    uint32_t runFrom = 0, runLength = 0;
    for (uint32_t t = plan.fromTick; t <= plan.endTick; ++t) {
        if (!copies[0].shown[t] || !copies[1].shown[t]) continue;
        figures.commonTicks += 1;
        if (copies[0].field[t] == copies[1].field[t]) {
            figures.agreeingTicks += 1;
            apart = false;
            continue;
        }
        if (!apart) {
            apart = true;
            runFrom = t;
            runLength = 0;
        }
        runLength += 1;
        if (runLength > figures.longestApart) {
            figures.longestApart = runLength;
            figures.longestApartFrom = runFrom;
        }
    }
}

}  // namespace

uint32_t matchAddress() { return htonl(INADDR_LOOPBACK); }

std::string MatchFigures::describe() const {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%u of %u common ticks agree (%.1f %%), longest disagreement %u ticks from tick %u; "
                  "A: %u frames, %u in play, %u sent (%u repeating a tick), %u received; "
                  "B: %u frames, %u in play, %u sent (%u repeating a tick), %u received; %u and %u dropped at the "
                  "uplinks%s%s",
                  agreeingTicks, commonTicks, 100.0 * agreeingShare(), longestApart, longestApartFrom,
                  copies[0].frames, copies[0].playingFrames, copies[0].packetsSent, copies[0].sameTickPackets,
                  copies[0].packetsReceived, copies[1].frames, copies[1].playingFrames, copies[1].packetsSent,
                  copies[1].sameTickPackets, copies[1].packetsReceived, copies[0].droppedAtQueue,
                  copies[1].droppedAtQueue,
                  failure.empty() ? "" : "; ", failure.c_str());
    return text;
}

MatchFigures playMatch(const MatchPlan& plan) {
    MatchFigures figures{};
    figures.heardAgainMs[0] = figures.heardAgainMs[1] = UINT32_MAX;
    randomState = plan.seed * 2654435761u + 1u;
    Copy copies[2];
    // A copy that dies leaves a broken pipe, not a signal for the test.
    signal(SIGPIPE, SIG_IGN);
    bool restarted = false;
    if (!spawn(plan, 0, copies[0], copies[1], false) || !spawn(plan, 1, copies[1], copies[0], false)) {
        figures.failure = "cannot start the copies";
    } else {
        uint32_t end = plan.startTick + plan.endTick;
        // Ticks that stop for a minute of clock time are a failure, not a hang.
        uint64_t lastClockMs = uint64_t{plan.endTick} * 1000u / TICKS_PER_SECOND + 60000u;
        while (copies[0].tick - end >= 0x80000000u || copies[1].tick - end >= 0x80000000u) {
            int32_t x = copies[0].clockMs <= copies[1].clockMs ? 0 : 1;
            if (copies[x].tick - end < 0x80000000u) x = 1 - x;
            const MatchPlan::Restart& restart = plan.restart;
            if (restart.active && !restarted && x == restart.copy && copies[x].clockMs >= restart.atMs) {
                // What was on its way to the copy that quit is lost with it.
                finish(copies[x]);
                restarted = true;
                uint64_t back = uint64_t{restart.atMs} + restart.downMs;
                copies[x].clockMs = back;
                std::erase_if(copies[x].inbound, [back](const InFlight& d) { return d.due < back; });
                if (!spawn(plan, x, copies[x], copies[1 - x], true)) {
                    figures.failure = "cannot start the copy again";
                    break;
                }
                continue;
            }
            if (copies[x].clockMs > lastClockMs) {
                figures.failure = x == 0 ? "copy A's ticks stalled" : "copy B's ticks stalled";
                break;
            }
            if (!runFrameOf(plan, copies, x, figures)) {
                figures.failure = x == 0 ? "copy A stopped answering" : "copy B stopped answering";
                break;
            }
        }
    }
    finish(copies[0]);
    finish(copies[1]);
    compareFields(plan, copies, figures);
    return figures;
}
