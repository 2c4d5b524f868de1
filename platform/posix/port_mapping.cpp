// Port mapping through the router's NAT-PMP service (libnatpmp), behind
// platform/sockets.h. Without the library the game asks no router.
#include "platform/sockets.h"

#ifdef ZOR_NATPMP
#include <natpmp.h>
#include <sys/select.h>
#include <sys/time.h>

namespace {

constexpr uint32_t MAPPING_LIFETIME_S = 7200;  // a match is far shorter; the router forgets it after that
constexpr uint32_t UNMAP_TIMEOUT_MS = 250;

natpmp_t router;
bool routerOpen;
uint16_t mappedPort;

uint64_t nowMs() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;
}

// Waits for the answer to the request just sent, retrying as the library
// paces it, until timeoutMs have passed. True on a successful answer.
bool awaitAnswer(uint32_t timeoutMs) {
    uint64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        natpmpresp_t answer;
        int result = readnatpmpresponseorretry(&router, &answer);
        if (result >= 0) return answer.type == NATPMP_RESPTYPE_UDPPORTMAPPING;
        if (result != NATPMP_TRYAGAIN) return false;
        uint64_t now = nowMs();
        if (now >= deadline) return false;
        timeval wait;
        if (getnatpmprequesttimeout(&router, &wait) != 0) return false;
        uint64_t waitMs = static_cast<uint64_t>(wait.tv_sec) * 1000u + static_cast<uint64_t>(wait.tv_usec) / 1000u;
        if (waitMs > deadline - now) waitMs = deadline - now;
        wait.tv_sec = static_cast<time_t>(waitMs / 1000u);
        wait.tv_usec = static_cast<suseconds_t>(waitMs % 1000u) * 1000;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(router.s, &readable);
        select(router.s + 1, &readable, nullptr, nullptr, &wait);
    }
}

}  // namespace

bool socketMapPort(uint16_t port, uint32_t timeoutMs) {
    if (routerOpen || port == 0) return false;
    if (initnatpmp(&router, 0, 0) != 0) return false;  // no default gateway
    routerOpen = true;
    if (sendnewportmappingrequest(&router, NATPMP_PROTOCOL_UDP, port, port, MAPPING_LIFETIME_S) < 0 ||
        !awaitAnswer(timeoutMs)) {
        closenatpmp(&router);
        routerOpen = false;
        return false;
    }
    mappedPort = port;
    return true;
}

void socketUnmapPort() {
    if (!routerOpen) return;
    // A lifetime of 0 deletes the mapping.
    if (sendnewportmappingrequest(&router, NATPMP_PROTOCOL_UDP, mappedPort, 0, 0) >= 0) awaitAnswer(UNMAP_TIMEOUT_MS);
    closenatpmp(&router);
    routerOpen = false;
    mappedPort = 0;
}

#else

bool socketMapPort(uint16_t, uint32_t) { return false; }
void socketUnmapPort() {}

#endif
