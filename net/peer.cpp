// The command line of network play and the UDP link to the opponent.
#include "net/peer.h"

#include <cstdlib>

#include "meet/protocol.h"
#include "net/handshake.h"
#include "net/meet_link.h"
#include "net/pacing.h"
#include "net/packets.h"
#include "net/port_move.h"
#include "net/watchdog.h"
#include "platform/msgbox.h"
#include "platform/sockets.h"
#include "core/clock.h"
#include "core/world.h"

constexpr PeerLink START_LINK = {false, {}, 0, {}, 0, SOCKET_NONE, DEFAULT_SEND_BUDGET, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0,
                                 MEET_ROLE_NONE, false, {}, 0};
PeerLink peerLink = START_LINK;

namespace {

bool socketLayerStarted;

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* skipWhiteSpace(const char* p) {
    while (isWhiteSpace(*p)) ++p;
    return p;
}

// "%s": a run of non-white characters, at least one. Keeps at most
// MAX_HOST_CHARS of them and flags a longer run.
const char* scanHost(const char* p, char* host, bool* tooLong) {
    p = skipWhiteSpace(p);
    if (*p == '\0') return nullptr;
    int32_t n = 0;
    while (*p != '\0' && !isWhiteSpace(*p)) {
        if (n < MAX_HOST_CHARS) {
            host[n++] = *p;
        } else {
            *tooLong = true;
        }
        ++p;
    }
    host[n] = '\0';
    return p;
}

// "%d": optional sign and at least one decimal digit. Overlong numbers wrap
// modulo 2^32 instead of overflowing.
const char* scanNumber(const char* p, int32_t* value) {
    p = skipWhiteSpace(p);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9') return nullptr;
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10u + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    *value = static_cast<int32_t>(negative ? 0u - v : v);
    return p;
}

int32_t resolveOrEnd(const char* host, NetAddress* addresses, const char* text, int32_t exitCode) {
    int32_t count = socketResolve(host, addresses, MAX_RESOLVED_ADDRESSES);
    if (count <= 0) endNetworkSetUp(text, exitCode);
    return count;
}

// A router in front of this machine only matters for an IPv4 address of a
// home network, or "any": not for two copies on one machine, and IPv6 needs none.
bool wantsPortMapping(const NetAddress& own, int32_t ownPort, const NetAddress& opponent) {
    if (ownPort == 0) return false;  // a port the system picks, as for a meeting by code
    if (own.family != NET_IPV4 || opponent.family != NET_IPV4) return false;
    if (own.bytes[0] == 127 || opponent.bytes[0] == 127) return false;
    bool homeNetwork = own.bytes[0] == 10 || (own.bytes[0] == 172 && (own.bytes[1] & 0xF0) == 16) ||
                       (own.bytes[0] == 192 && own.bytes[1] == 168);
    return homeNetwork || isAnyAddress(own);
}

// Met through zor-meet, the server's late replies and the opponent's late
// probes are not the game's.
bool isServerReply(const uint8_t* bytes, int32_t length) {
    return peerLink.meetRole != MEET_ROLE_NONE && isMeetTraffic(bytes, length);
}

bool isFromOtherPath(const NetAddress& address, uint16_t port) {
    return peerLink.otherPathPort != 0 && port == peerLink.otherPathPort &&
           sameAddress(address, peerLink.otherPathAddress);
}

const char* bindFailureText(SocketFailure failure) {
    if (failure == SOCKET_ADDRESS_NOT_HERE) return TEXT_ADDRESS_NOT_HERE;
    if (failure == SOCKET_PORT_IN_USE) return TEXT_PORT_IN_USE;
    return TEXT_CANNOT_BIND;
}

}  // namespace

bool isBlankCommandLine(const char* text) {
    if (text == nullptr) return true;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != ' ') return false;
    }
    return true;
}

int32_t scanCommandLine(const char* text, CommandLineArguments* out) {
    *out = CommandLineArguments{};
    if (text == nullptr) return 0;
    const char* p = scanHost(text, out->ownHost, &out->hostTooLong);
    if (p == nullptr) return 0;
    p = scanNumber(p, &out->ownPort);
    if (p == nullptr) return 1;
    p = scanHost(p, out->opponentHost, &out->hostTooLong);
    if (p == nullptr) return 2;
    p = scanNumber(p, &out->opponentPort);
    if (p == nullptr) return 3;
    p = scanNumber(p, &out->bitsPerSecond);
    if (p == nullptr) return 4;
    return 5;
}

int32_t sendBudgetFor(int32_t bitsPerSecond) {
    return static_cast<int32_t>(static_cast<uint32_t>(bitsPerSecond) * 90u / 1000u);
}

void parseCommandLine(const char* text) {
    resetClock();
    peerLink.minimumRoundTrip = UNMEASURED_ROUND_TRIP;
    peerLink.active = false;
    peerLink.ownAddress = NetAddress{};
    peerLink.opponentAddress = NetAddress{};
    peerLink.relayed = false;
    peerLink.otherPathPort = 0;
    if (isBlankCommandLine(text)) return;
    if (isMeetCommandLine(text)) {
        meetByCode(text);
        syncClocks();
        return;
    }

    static CommandLineArguments arguments;
    scanCommandLine(text, &arguments);
    int32_t budget = sendBudgetFor(arguments.bitsPerSecond);
    // Below 12 bits per second (or a product that wraps to a tiny value) the
    // budget would be 0 and the send pacing would divide by it.
    if (arguments.ownPort == 0 || arguments.opponentPort == 0 || arguments.bitsPerSecond < 12 || budget <= 0 ||
        arguments.hostTooLong) {
        endNetworkSetUp(TEXT_BAD_PARAMETERS, EXIT_BAD_PARAMETERS);
    }
    peerLink.sendBudget = budget;
    openPeerLink(arguments.ownHost, arguments.ownPort, arguments.opponentHost, arguments.opponentPort);
    syncClocks();
}

void openPeerLink(const char* ownHost, int32_t ownPort, const char* opponentHost, int32_t opponentPort) {
    if (!socketStartup()) endNetworkSetUp(TEXT_SOCKETS_UNAVAILABLE, EXIT_SOCKETS_UNAVAILABLE);
    socketLayerStarted = true;
    NetAddress owns[MAX_RESOLVED_ADDRESSES];
    NetAddress opponents[MAX_RESOLVED_ADDRESSES];
    int32_t ownCount = resolveOrEnd(ownHost, owns, TEXT_OWN_HOST_UNKNOWN, EXIT_OWN_HOST_UNKNOWN);
    int32_t opponentCount =
        resolveOrEnd(opponentHost, opponents, TEXT_OPPONENT_HOST_UNKNOWN, EXIT_OPPONENT_HOST_UNKNOWN);
    NetAddress own{};
    NetAddress opponent{};
    // An opponent known by IPv6 only cannot be reached from an IPv4 address, nor the other way round.
    if (!choosePeerAddresses(owns, ownCount, opponents, opponentCount, &own, &opponent))
        endNetworkSetUp(TEXT_OPPONENT_HOST_UNKNOWN, EXIT_OPPONENT_HOST_UNKNOWN);
    peerLink.ownAddress = own;
    peerLink.ownPort = ownPort;
    peerLink.opponentAddress = opponent;
    peerLink.opponentPort = opponentPort;
    peerLink.opponentSocketPort = static_cast<uint16_t>(opponentPort);
    // The socket takes the low 16 bits of the port. A socket that cannot be
    // bound would wait half a minute for datagrams that never come: say why.
    SocketFailure failure = SOCKET_OK;
    peerLink.socket = socketOpenUdp(own, static_cast<uint16_t>(ownPort), &failure);
    if (peerLink.socket == SOCKET_NONE) endNetworkSetUp(bindFailureText(failure), EXIT_CANNOT_BIND);
    if (wantsPortMapping(own, ownPort, opponent)) socketMapPort(static_cast<uint16_t>(ownPort), PORT_MAPPING_TIMEOUT_MS);
    peerLink.active = true;
}

void closePeerLink() {
    if (!peerLink.active) return;
    if (peerLink.socket != SOCKET_NONE) socketClose(peerLink.socket);
    peerLink.socket = SOCKET_NONE;
    socketUnmapPort();
    socketCleanup();
    socketLayerStarted = false;
    peerLink.active = false;
}

void resetNetState() {
    closePeerLink();
    peerLink = START_LINK;
    handshake = Handshake{};
    resetPacing();
    forgetPortCandidates();
    resetStatePackets();
    resetWatchdog();
}

void endNetworkSetUp(const char* text, int32_t exitCode) {
    showMessageBox(text, NET_CAPTION, MESSAGE_BOX_OK);
    if (peerLink.socket != SOCKET_NONE) socketClose(peerLink.socket);
    peerLink.socket = SOCKET_NONE;
    socketUnmapPort();
    if (socketLayerStarted) socketCleanup();
    socketLayerStarted = false;
    peerLink.active = false;
    std::exit(exitCode);
}

bool choosePeerAddresses(const NetAddress* own, int32_t ownCount, const NetAddress* opponent, int32_t opponentCount,
                         NetAddress* chosenOwn, NetAddress* chosenOpponent) {
    bool found = false;
    for (int32_t pass = 0; pass < 2 && !found; ++pass) {
        for (int32_t i = 0; i < opponentCount && !found; ++i) {
            if (pass == 0 && !socketRoutes(opponent[i])) continue;
            for (int32_t k = 0; k < ownCount && !found; ++k) {
                if (isAnyAddress(own[k])) {
                    *chosenOwn = NetAddress{};
                    chosenOwn->family = opponent[i].family;
                } else if (own[k].family == opponent[i].family) {
                    *chosenOwn = own[k];
                } else {
                    continue;
                }
                *chosenOpponent = opponent[i];
                found = true;
            }
        }
    }
    return found;
}

bool isFromOpponent(const NetAddress& address, uint16_t port) {
    return sameAddress(address, peerLink.opponentAddress) && port == peerLink.opponentSocketPort;
}

int32_t receiveFromPeer(uint8_t* bytes, int32_t capacity) {
    NetAddress address{};
    uint16_t port = 0;
    int32_t length = socketReceiveFrom(peerLink.socket, bytes, capacity, &address, &port);
    if (length < 0) return PEER_NOTHING;
    if (!(isFromOpponent(address, port) || isFromOtherPath(address, port)) || isServerReply(bytes, length)) {
        return PEER_STRANGER;
    }
    return length;
}

int32_t receiveFromPeerAnyPort(uint8_t* bytes, int32_t capacity, uint16_t* port) {
    NetAddress address{};
    int32_t length = socketReceiveFrom(peerLink.socket, bytes, capacity, &address, port);
    if (length < 0) return PEER_NOTHING;
    if (isServerReply(bytes, length)) return PEER_STRANGER;
    // The other path is taken as the opponent's current port: it moves nothing.
    if (isFromOtherPath(address, *port)) {
        *port = peerLink.opponentSocketPort;
        return length;
    }
    if (!sameAddress(address, peerLink.opponentAddress)) return PEER_STRANGER;
    return length;
}

void sendToPeer(const uint8_t* bytes, int32_t length) {
    socketSendTo(peerLink.socket, bytes, length, peerLink.opponentAddress, peerLink.opponentSocketPort);
}
