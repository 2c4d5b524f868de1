// Web sockets: a page has no UDP, so its one way out is a WebSocket to the
// meeting server's page port, which relays each binary frame as one datagram
// to the other copy and back. A socket here is such a stream; a name the game
// resolves stands for the server it is opened to on the first send.
#include <emscripten.h>

#include <cstring>

#include "platform/sockets.h"
#include "platform/web/web.h"

bool webSettingUp;

namespace {

constexpr int32_t NAME_SLOTS = 4;
constexpr int32_t NAME_CHARS = 128;
constexpr int32_t SOCKET_SLOTS = 4;
// The set-up's loops look for datagrams over and over: each empty look gives
// the browser this long to deliver what arrived (timers run about every 4 ms).
constexpr int32_t SET_UP_SLICE_MS = 2;
// Names stand for the addresses fd5a:4d00::1 .. ::4, a unique local range
// this page never reaches otherwise.
constexpr uint8_t NAME_ADDRESS_PREFIX[3] = {0xFD, 0x5A, 0x4D};

char names[NAME_SLOTS][NAME_CHARS];

struct WebSocketSlot {
    bool open;
    bool aimed;         // the first send chose the server: only it is spoken to and heard
    NetAddress server;  // one of the name addresses
    uint16_t port;
};
WebSocketSlot sockets[SOCKET_SLOTS];

// A host name or address literal for a URL: letters, digits, dots, dashes and
// the colons of IPv6, nothing that could end the host part.
bool isServerName(const char* text) {
    size_t length = std::strlen(text);
    if (length == 0 || length >= NAME_CHARS) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':';
        if (!fits) return false;
    }
    return true;
}

NetAddress nameAddress(int32_t slot) {
    NetAddress a{};
    a.family = NET_IPV6;
    std::memcpy(a.bytes, NAME_ADDRESS_PREFIX, sizeof NAME_ADDRESS_PREFIX);
    a.bytes[15] = static_cast<uint8_t>(slot + 1);
    return a;
}

// The name slot an address stands for, or -1.
int32_t nameSlotOf(const NetAddress& address) {
    for (int32_t i = 0; i < NAME_SLOTS; ++i) {
        if (names[i][0] != '\0' && sameAddress(address, nameAddress(i))) return i;
    }
    return -1;
}

bool validSocket(int32_t socket) { return socket >= 0 && socket < SOCKET_SLOTS && sockets[socket].open; }

}  // namespace

bool socketStartup() { return true; }

// "0.0.0.0" is this page's own side; any other name is kept for the server.
int32_t socketResolve(const char* host, NetAddress* addresses, int32_t capacity) {
    if (host == nullptr || capacity < 1) return 0;
    if (std::strcmp(host, "0.0.0.0") == 0) {
        addresses[0] = ipv4Address(0, 0, 0, 0);
        return 1;
    }
    if (!isServerName(host)) return 0;
    int32_t free = -1;
    for (int32_t i = 0; i < NAME_SLOTS; ++i) {
        if (std::strcmp(names[i], host) == 0) {
            addresses[0] = nameAddress(i);
            return 1;
        }
        if (free < 0 && names[i][0] == '\0') free = i;
    }
    if (free < 0) return 0;
    std::strcpy(names[free], host);
    addresses[0] = nameAddress(free);
    return 1;
}

bool socketRoutes(const NetAddress& address) { return nameSlotOf(address) >= 0; }

int32_t socketOpenUdp(const NetAddress&, uint16_t, SocketFailure* failure) {
    for (int32_t i = 0; i < SOCKET_SLOTS; ++i) {
        if (sockets[i].open) continue;
        sockets[i] = WebSocketSlot{};
        sockets[i].open = true;
        if (failure != nullptr) *failure = SOCKET_OK;
        return i;
    }
    if (failure != nullptr) *failure = SOCKET_OTHER_FAILURE;
    return SOCKET_NONE;
}

int32_t socketSendTo(int32_t socket, const uint8_t* bytes, int32_t count, const NetAddress& address, uint16_t port) {
    if (!validSocket(socket) || count < 0) return -1;
    WebSocketSlot& s = sockets[socket];
    int32_t slot = nameSlotOf(address);
    if (slot < 0) return -1;
    if (!s.aimed) {
        s.aimed = true;
        s.server = address;
        s.port = port;
    } else if (!sameAddress(s.server, address) || s.port != port) {
        return -1;  // one stream reaches one server
    }
    return zorWebSocketSend(socket, names[slot], port, bytes, count);
}

int32_t socketReceiveFrom(int32_t socket, uint8_t* bytes, int32_t capacity, NetAddress* address, uint16_t* port) {
    if (!validSocket(socket) || !sockets[socket].aimed) {
        if (webSettingUp) emscripten_sleep(SET_UP_SLICE_MS);
        return -1;
    }
    int32_t length = zorWebSocketReceive(socket, bytes, capacity);
    if (length < 0) {
        if (webSettingUp) emscripten_sleep(SET_UP_SLICE_MS);
        return -1;
    }
    if (address != nullptr) *address = sockets[socket].server;
    if (port != nullptr) *port = sockets[socket].port;
    return length;
}

// In play the browser's animation frames set the pace and nothing waits;
// in the set-up the page sleeps in slices, so that arriving frames are
// delivered and the first ends the wait.
bool socketWait(int32_t socket, int32_t timeoutMs) {
    double until = emscripten_get_now() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        if (validSocket(socket) && zorWebSocketWaiting(socket) != 0) return true;
        if (!webSettingUp || emscripten_get_now() >= until) return false;
        emscripten_sleep(SET_UP_SLICE_MS);
    }
}

void socketClose(int32_t socket) {
    if (!validSocket(socket)) return;
    zorWebSocketClose(socket);
    sockets[socket] = WebSocketSlot{};
}

void socketCleanup() {}
bool socketMapPort(uint16_t, uint32_t) { return false; }
void socketUnmapPort() {}
