// Pacing state packets to what the line carries, timed by the echoes of our breaks.
#include "net/pacing.h"

#include "core/clock.h"
#include "net/peer.h"

namespace {

// A rock of ours that went down to code in the packet of sentTick, and that
// the peer's packets will show once that packet (or a later one) arrived.
struct PendingBreak {
    bool open;
    int32_t slot;
    uint8_t code;
    uint32_t sentTick;
    uint32_t levelStart;
};

// The rock codes of the last packet one side sent, and when.
struct FieldSeen {
    bool any;
    uint32_t tick;
    uint32_t levelStart;
    int32_t slots;
    uint8_t codes[MAX_ROCKS];
    int32_t gapQuarters;  // ticks between its packets, smoothed, times 4
};

struct Pacing {
    PendingBreak pending[PACING_PENDING_BREAKS];
    FieldSeen sent, heard;
    int32_t quickestEcho;  // ticks from our packet to its echo, the fewest seen; -1 before any
    int32_t rate;          // bytes per second below the budget; 0 while at the budget
    int32_t tooFast;       // the rate at the last late echo; 0 before any
    uint32_t changeTick;   // when it last changed
    uint32_t cutTick;      // when it was last lowered
};

Pacing pacing = {{}, {}, {}, -1, 0, 0, 0, 0};

constexpr int32_t MAX_GAP_TICKS = 64;

void notePacket(FieldSeen& seen, const StatePacket& packet) {
    if (seen.any) {
        int32_t gap = static_cast<int32_t>(packet.tick - seen.tick);
        gap = gap < 0 ? 0 : gap > MAX_GAP_TICKS ? MAX_GAP_TICKS : gap;
        seen.gapQuarters += gap - seen.gapQuarters / 4;
    }
    seen.any = true;
    seen.tick = packet.tick;
    seen.levelStart = packet.levelStart;
    seen.slots = 4 * packet.groupCount;
    for (int32_t i = 0; i < MAX_ROCKS; ++i) seen.codes[i] = i < seen.slots ? packet.rockCodes[i] : 0;
}

// Whether the field seen shows slot at code or smaller on that level.
bool shows(const FieldSeen& seen, uint32_t levelStart, int32_t slot, uint8_t code) {
    return seen.any && seen.levelStart == levelStart && slot < seen.slots && seen.codes[slot] <= code;
}

void awaitEcho(int32_t slot, uint8_t code, const StatePacket& packet) {
    PendingBreak* free = nullptr;
    for (PendingBreak& p : pacing.pending) {
        if (p.open && p.slot == slot) {
            free = &p;  // the rock went down again: timed from this packet
            break;
        }
        if (!p.open && free == nullptr) free = &p;
    }
    if (free == nullptr) return;
    *free = PendingBreak{true, slot, code, packet.tick, packet.levelStart};
}

int32_t budgetNow() { return peerLink.sendBudget > 0 ? peerLink.sendBudget : 1; }

void setRate(int32_t rate, int32_t budget) {
    int32_t floor = budget / PACING_STEPS > 0 ? budget / PACING_STEPS : 1;
    pacing.rate = rate >= budget ? 0 : rate > floor ? rate : floor;
    pacing.changeTick = tickCount;
}

// A late echo: a quarter less, but not again before the queue could show it.
void slowDown(int32_t budget) {
    if (pacing.tooFast != 0 && tickCount - pacing.cutTick < PACING_CUT_SPACING_TICKS) return;
    pacing.tooFast = pacedBudget(budget);
    setRate(pacing.tooFast / 4 * 3, budget);
    pacing.cutTick = tickCount;
}

// An echo on time, or a long time without any: a step back towards the budget.
void speedUp(int32_t budget, uint32_t spacing) {
    if (pacing.rate == 0 || tickCount - pacing.changeTick < spacing) return;
    // Close to the rate that was too fast, a quarter step at a time.
    int32_t step = budget / PACING_STEPS;
    if (pacing.rate + step > pacing.tooFast - pacing.tooFast / 8) step /= 4;
    setRate(pacing.rate + (step > 0 ? step : 1), budget);
}

}  // namespace

void resetPacing() {
    pacing = Pacing{};
    pacing.quickestEcho = -1;
}

void noteSentPacket(const StatePacket& packet) {
    const FieldSeen& before = pacing.sent;
    if (before.any && before.levelStart == packet.levelStart) {
        for (int32_t i = 0; i < 4 * packet.groupCount && i < before.slots; ++i) {
            uint8_t code = packet.rockCodes[i];
            // Ours when the peer has not shown it yet (else it was the peer's, merged here).
            if (code < before.codes[i] && !shows(pacing.heard, packet.levelStart, i, code)) awaitEcho(i, code, packet);
        }
    }
    for (PendingBreak& p : pacing.pending) {
        if (p.open && (p.levelStart != packet.levelStart || packet.tick - p.sentTick > PACING_ECHO_WAIT_TICKS))
            p.open = false;
    }
    notePacket(pacing.sent, packet);
}

void noteReceivedPacket(const StatePacket& packet) {
    notePacket(pacing.heard, packet);
    // On time: no later than the quickest echo seen (the line's own delay)
    // by more than a packet interval of each side (ours for a packet lost and
    // repeated, the peer's for its next turn, which may come at any point of
    // it) and the slack; the first echo is judged as if the line took no time.
    int32_t late = (pacing.quickestEcho > 0 ? pacing.quickestEcho : 0) + (pacing.sent.gapQuarters + pacing.heard.gapQuarters) / 4 + PACING_SLACK_TICKS;
    int32_t echoes = 0, lateOnes = 0;
    for (PendingBreak& p : pacing.pending) {
        if (!p.open || !shows(pacing.heard, p.levelStart, p.slot, p.code)) continue;
        p.open = false;
        int32_t echo = static_cast<int32_t>(packet.tick - p.sentTick);
        echo = echo < 0 ? 0 : echo > MAX_GAP_TICKS ? MAX_GAP_TICKS : echo;
        echoes++;
        if (echo > late) lateOnes++;
        if (pacing.quickestEcho < 0 || echo < pacing.quickestEcho) pacing.quickestEcho = echo;
    }
    if (lateOnes > 0) {
        slowDown(budgetNow());
    } else if (echoes > 0) {
        speedUp(budgetNow(), PACING_STEP_SPACING_TICKS);
    }
}

int32_t pacedBudget(int32_t budget) {
    // With no echo to tell, the rate creeps back to the budget.
    speedUp(budget, PACING_IDLE_STEP_TICKS);
    return pacing.rate == 0 || pacing.rate > budget ? budget : pacing.rate;
}
