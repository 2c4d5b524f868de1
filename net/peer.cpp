// The command line of network play and the UDP link to the opponent.
#include "net/peer.h"

#include <cstdlib>

#include "meet/protocol.h"
#include "net/handshake.h"
#include "net/meet_link.h"
#include "platform/msgbox.h"
#include "platform/sockets.h"
#include "core/clock.h"
#include "core/world.h"

PeerLink peerLink = {false, 0, 0, 0, 0, SOCKET_NONE, DEFAULT_SEND_BUDGET, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0, MEET_ROLE_NONE};
uint8_t datagramBuffer[RECEIVE_BUFFER_BYTES];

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

void resolveOrEnd(const char* host, uint32_t* address, const char* text, int32_t exitCode) {
    if (!socketResolve(host, address)) endNetworkSetUp(text, exitCode);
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
    networkPlay = false;
    peerLink.ownAddress = 0;
    peerLink.opponentAddress = 0;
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
    uint32_t own = 0;
    uint32_t opponent = 0;
    resolveOrEnd(ownHost, &own, TEXT_OWN_HOST_UNKNOWN, EXIT_OWN_HOST_UNKNOWN);
    resolveOrEnd(opponentHost, &opponent, TEXT_OPPONENT_HOST_UNKNOWN, EXIT_OPPONENT_HOST_UNKNOWN);
    peerLink.ownAddress = own;
    peerLink.ownPort = ownPort;
    peerLink.opponentAddress = opponent;
    peerLink.opponentPort = opponentPort;
    // The socket takes the low 16 bits of the port; a failed bind is not
    // reported: nothing arrives and the watchdog lets the user give up.
    peerLink.socket = socketOpenUdp(own, static_cast<uint16_t>(ownPort));
    peerLink.active = true;
    networkPlay = true;
}

void closePeerLink() {
    if (!peerLink.active) return;
    if (peerLink.socket != SOCKET_NONE) socketClose(peerLink.socket);
    peerLink.socket = SOCKET_NONE;
    socketCleanup();
    socketLayerStarted = false;
    peerLink.active = false;
    networkPlay = false;
}

void endNetworkSetUp(const char* text, int32_t exitCode) {
    showMessageBox(text, NET_CAPTION, MESSAGE_BOX_OK);
    if (peerLink.socket != SOCKET_NONE) socketClose(peerLink.socket);
    peerLink.socket = SOCKET_NONE;
    if (socketLayerStarted) socketCleanup();
    socketLayerStarted = false;
    peerLink.active = false;
    networkPlay = false;
    std::exit(exitCode);
}

bool isFromOpponent(uint32_t address, uint16_t port) {
    return address == peerLink.opponentAddress && port == static_cast<uint16_t>(peerLink.opponentPort);
}

int32_t receiveFromPeer() {
    uint32_t address = 0;
    uint16_t port = 0;
    int32_t length = socketReceiveFrom(peerLink.socket, datagramBuffer, RECEIVE_BUFFER_BYTES, &address, &port);
    if (length < 0) return PEER_NOTHING;
    if (!isFromOpponent(address, port)) return PEER_STRANGER;
    // Met through zor-meet, the opponent is the server: its own late replies are not the game's.
    if (peerLink.meetRole != MEET_ROLE_NONE && isMeetDatagram(datagramBuffer, length)) return PEER_STRANGER;
    return length;
}

void sendToPeer(const uint8_t* bytes, int32_t length) {
    socketSendTo(peerLink.socket, bytes, length, peerLink.opponentAddress, static_cast<uint16_t>(peerLink.opponentPort));
}
