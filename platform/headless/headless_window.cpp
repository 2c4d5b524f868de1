// Headless window: a scripted client size, an event queue and presentations handed to the frame hook.
#include "platform/headless/headless.h"
#include "platform/event_ring.h"
#include "platform/headless/internal.h"
#include "platform/sockets.h"
#include "platform/window.h"

#include <ctime>

bool headlessWindowExists;

namespace {

WindowEventRing eventRing;

int32_t clientWidth = 512;
int32_t clientHeight = 384;
HeadlessFrameHook frameHook;
uint32_t framesPresented;

// A minimise with a duration brings its own restore once that much clock time has passed.
bool restorePending;
uint64_t restoreAtUs;

void pushEvent(WindowEvent event) { pushWindowEvent(eventRing, event); }

void releaseDueRestore() {
    if (restorePending && headlessNowUs() >= restoreAtUs) {
        restorePending = false;
        pushEvent({WINDOW_EVENT_RESTORE, 0});
    }
}

void sleepRealUs(uint64_t us) {
    timespec pause;
    pause.tv_sec = static_cast<time_t>(us / 1000000u);
    pause.tv_nsec = static_cast<long>(us % 1000000u) * 1000;
    nanosleep(&pause, nullptr);
}

}  // namespace

bool windowCreate(int32_t, int32_t, const WindowIcon*) {
    headlessWindowExists = true;
    headlessWindowCreated();
    pushEvent({WINDOW_EVENT_SIZE, 0});
    pushEvent({WINDOW_EVENT_ACTIVATE, 1});
    return true;
}

bool windowNextEvent(WindowEvent* event) {
    releaseDueRestore();
    WindowEvent next;
    if (!popWindowEvent(eventRing, &next)) return false;
    if (next.type == WINDOW_EVENT_MINIMIZE) {
        if (next.value > 0) {
            restorePending = true;
            restoreAtUs = headlessNowUs() + static_cast<uint64_t>(next.value) * 1000u;
        }
        next.value = 0;
    } else if (next.type == WINDOW_EVENT_SIZE) {
        next.value = 0;
    } else if (next.type == WINDOW_EVENT_CLOSE) {
        headlessWindowExists = false;
    }
    *event = next;
    return true;
}

// Nothing happens in a headless window while nobody waits, so waiting is the
// only way minimised time passes: the clock moves by the whole timeout, or up
// to a pending restore.
void windowWaitEvent(int32_t timeoutMs) {
    releaseDueRestore();
    if (eventRing.count > 0 || timeoutMs <= 0) return;
    uint64_t now = headlessNowUs();
    uint64_t waitUs = static_cast<uint64_t>(timeoutMs) * 1000u;
    if (restorePending && restoreAtUs - now < waitUs) waitUs = restoreAtUs - now;
    if (headlessClockIsReal()) {
        sleepRealUs(waitUs);
    } else {
        headlessAdvanceUs(waitUs);
    }
    releaseDueRestore();
}

// Like windowWaitEvent, and a key change or a datagram ends the wait too. On
// the virtual clock a datagram can only be found waiting at the start (the
// other end runs outside that clock); the whole timeout passes otherwise.
bool windowWaitWork(int32_t timeoutMs, int32_t socket) {
    releaseDueRestore();
    if (eventRing.count > 0 || headlessTakeKeyChange() || socketWait(socket, 0)) return true;
    if (timeoutMs <= 0) return false;
    uint64_t now = headlessNowUs();
    uint64_t waitUs = static_cast<uint64_t>(timeoutMs) * 1000u;
    if (restorePending && restoreAtUs - now < waitUs) waitUs = restoreAtUs - now;
    bool datagram = false;
    if (!headlessClockIsReal()) {
        headlessAdvanceUs(waitUs);
    } else if (socket != SOCKET_NONE) {
        datagram = socketWait(socket, static_cast<int32_t>((waitUs + 999u) / 1000u));
    } else {
        sleepRealUs(waitUs);
    }
    releaseDueRestore();
    return datagram || eventRing.count > 0;
}

// No screen to fill: the state is kept and a size event follows, the client
// area stays as scripted.
namespace {
bool headlessFullscreen;
}  // namespace
void windowSetFullscreen(bool on) {
    headlessFullscreen = on;
    pushEvent({WINDOW_EVENT_SIZE, 0});
}
bool windowIsFullscreen() { return headlessFullscreen; }

void windowClientSize(int32_t* width, int32_t* height) {
    *width = headlessWindowExists ? clientWidth : 0;
    *height = headlessWindowExists ? clientHeight : 0;
}

void windowPresent(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                   const uint8_t colourTable[256][4], int32_t blitOffsetX) {
    if (!headlessWindowExists) return;
    framesPresented++;
    headlessAdvanceFrame();
    if (frameHook != nullptr) frameHook(pixels, width, height, pitch, colourTable, blitOffsetX);
}

void headlessRestReal(uint32_t ms) {
    if (headlessClockIsReal()) sleepRealUs(static_cast<uint64_t>(ms) * 1000u);
}

void windowDestroy() {
    headlessWindowExists = false;
    restorePending = false;
}

void headlessSetClientSize(int32_t width, int32_t height) {
    clientWidth = width < 0 ? 0 : width;
    clientHeight = height < 0 ? 0 : height;
}

void headlessSetFrameHook(HeadlessFrameHook hook) { frameHook = hook; }

void headlessQueueEvent(WindowEvent event) { pushEvent(event); }

uint32_t headlessFramesPresented() { return framesPresented; }
