// The copy's side of a meeting: requests to zor-meet until it names the opponent, then play through its relay.
#include "net/meet_link.h"

#include <cstring>

#include "core/clock.h"
#include "meet/protocol.h"
#include "net/packets.h"
#include "net/peer.h"
#include "net/watchdog.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace {

const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Copies the next word (at most capacity - 1 characters) and returns what follows; "" at the end.
const char* nextWord(const char* p, char* word, int32_t capacity, bool* tooLong) {
    p = skipBlanks(p);
    int32_t n = 0;
    while (*p != '\0' && *p != ' ' && *p != '\t') {
        if (n + 1 < capacity) {
            word[n++] = *p;
        } else {
            *tooLong = true;
        }
        ++p;
    }
    word[n] = '\0';
    return p;
}

bool isNumber(const char* word) {
    if (*word == '\0') return false;
    for (const char* p = word; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

// "name", "name:port", an IPv4 or IPv6 literal, or "[v6]:port": the name or
// literal into name (without brackets) and the port, MEET_SERVER_PORT if none.
bool splitServer(const char* word, char* name, uint16_t* port) {
    const char* start = word;
    const char* end = nullptr;   // one past the host's text
    const char* colon = nullptr; // before the port, if any
    if (*word == '[') {
        start = word + 1;
        end = std::strchr(start, ']');
        if (end == nullptr) return false;
        if (end[1] == ':') {
            colon = end + 1;
        } else if (end[1] != '\0') {
            return false;
        }
    } else {
        colon = std::strchr(word, ':');
        // More than one colon: an IPv6 literal without a port.
        if (colon != nullptr && std::strchr(colon + 1, ':') != nullptr) colon = nullptr;
        end = colon != nullptr ? colon : word + std::strlen(word);
    }
    size_t length = static_cast<size_t>(end - start);
    if (length == 0 || length >= 128) return false;
    std::memcpy(name, start, length);
    name[length] = '\0';
    *port = MEET_SERVER_PORT;
    if (colon == nullptr) return true;
    if (!isNumber(colon + 1) || std::strlen(colon + 1) > 5) return false;
    int32_t value = 0;
    for (const char* p = colon + 1; *p != '\0'; ++p) value = value * 10 + (*p - '0');
    if (value < 1 || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

// The connection notice naming the room: lead, the code as XXXX-XXXX, then the usual text.
void writeRoomNotice(const char* lead, const char code[MEET_CODE_CHARS], char* out) {
    size_t n = std::strlen(lead);
    std::memcpy(out, lead, n);
    std::memcpy(out + n, code, 4);
    out[n + 4] = '-';
    std::memcpy(out + n + 5, code + 4, 4);
    out[n + 9] = '\n';
    std::strcpy(out + n + 10, TEXT_CONNECTION_NOTICE);
}

// The opponent's endpoint as the server saw it, in our socket's family; false
// when it has none (a page, reached only through the server) or our socket
// could not send to it.
bool opponentEndpoint(const MeetMessage& peer, NetAddress* out) {
    static const uint8_t MAPPED_IPV4[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (peer.addressKind == MEET_ADDRESS_NONE || peer.port == 0) return false;
    NetAddress address{};
    if (std::memcmp(peer.address, MAPPED_IPV4, 12) == 0) {
        address.family = NET_IPV4;
        std::memcpy(address.bytes, peer.address + 12, 4);
    } else {
        address.family = NET_IPV6;
        std::memcpy(address.bytes, peer.address, 16);
    }
    if (address.family != peerLink.opponentAddress.family || isAnyAddress(address)) return false;
    *out = address;
    return true;
}

uint32_t probeInterval() {
    int32_t budget = peerLink.sendBudget > 0 ? peerLink.sendBudget : 1;
    uint32_t paced = static_cast<uint32_t>((MEET_PROBE_BYTES + PACKET_OVERHEAD_BYTES) * 1000 / budget);
    return paced > MEET_PROBE_INTERVAL_MS ? paced : MEET_PROBE_INTERVAL_MS;
}

}  // namespace

void tryDirectPath(const MeetMessage& peer) {
    NetAddress server = peerLink.opponentAddress;
    uint16_t serverPort = peerLink.opponentSocketPort;
    peerLink.relayed = true;
    peerLink.otherPathPort = 0;
    NetAddress direct{};
    if (!opponentEndpoint(peer, &direct)) return;
    uint16_t port = peer.port;  // where our probes go: where the opponent's come from, once heard
    bool heard = false;        // a probe of the opponent's came in
    bool reaches = false;      // ours reach it: its probe said it heard one
    bool opponentReaches = false;
    uint32_t start = localTime();
    uint32_t nextProbe = start;
    uint8_t probe[MEET_PROBE_BYTES];
    uint8_t received[RECEIVE_BUFFER_BYTES];
    while (!(reaches && opponentReaches) && localTime() - start < MEET_DIRECT_TRIAL_MS) {
        checkLink(true);
        uint32_t now = localTime();
        if (static_cast<int32_t>(now - nextProbe) >= 0) {
            encodeMeetProbe(peer.code, static_cast<uint8_t>((heard ? PROBE_HEARD : 0) | (reaches ? PROBE_REACHES : 0)),
                            probe);
            socketSendTo(peerLink.socket, probe, MEET_PROBE_BYTES, direct, port);
            nextProbe = now + probeInterval();
        }
        NetAddress from{};
        uint16_t fromPort = 0;
        int32_t length = socketReceiveFrom(peerLink.socket, received, RECEIVE_BUFFER_BYTES, &from, &fromPort);
        if (length < 0) {
            int32_t wait = static_cast<int32_t>(nextProbe - localTime());
            socketWait(peerLink.socket, wait < 1 ? 1 : wait);
            continue;
        }
        // The server's late replies and strangers change nothing.
        if (!sameAddress(from, direct) || (sameAddress(from, server) && fromPort == serverPort)) continue;
        int32_t flags = decodeMeetProbe(received, length, peer.code);
        if (flags >= 0) {
            // Its router may send from another port towards us than towards the server.
            port = fromPort;
            heard = true;
            reaches = reaches || (flags & PROBE_HEARD) != 0;
            opponentReaches = opponentReaches || (flags & PROBE_REACHES) != 0;
        } else if (heard && fromPort == port && !isMeetTraffic(received, length)) {
            // Its handshake began on the direct path, which it takes only
            // once it heard that our probes reach it. The handshake sends
            // again what is dropped here.
            reaches = true;
            opponentReaches = true;
        }
    }
    if (reaches) {
        peerLink.relayed = false;
        peerLink.opponentAddress = direct;
        peerLink.opponentPort = port;
        peerLink.opponentSocketPort = port;
        peerLink.otherPathAddress = server;
        peerLink.otherPathPort = serverPort;
    } else if (heard) {
        peerLink.otherPathAddress = direct;
        peerLink.otherPathPort = port;
    }
}

bool isMeetCommandLine(const char* text) {
    const char* p = skipBlanks(text);
    return std::strncmp(p, "--host", 6) == 0 || std::strncmp(p, "--join", 6) == 0;
}

bool scanMeetCommandLine(const char* text, MeetArguments* out) {
    std::memset(out, 0, sizeof *out);
    char word[160];
    bool tooLong = false;
    const char* p = nextWord(text, word, sizeof word, &tooLong);
    if (std::strcmp(word, "--host") == 0) {
        out->host = true;
    } else if (std::strcmp(word, "--join") != 0) {
        return false;
    }
    if (!out->host) {
        p = nextWord(p, word, sizeof word, &tooLong);
        if (!normaliseMeetCode(word, out->code)) return false;
    }
    splitServer(ZOR_MEET_SERVER, out->server, &out->serverPort);
    out->bitsPerSecond = MEET_DEFAULT_BITS;
    p = nextWord(p, word, sizeof word, &tooLong);
    if (word[0] != '\0' && !isNumber(word)) {
        if (!splitServer(word, out->server, &out->serverPort)) return false;
        p = nextWord(p, word, sizeof word, &tooLong);
    }
    if (word[0] != '\0') {
        if (!isNumber(word) || std::strlen(word) > 9) return false;
        out->bitsPerSecond = 0;
        for (const char* d = word; *d != '\0'; ++d) out->bitsPerSecond = out->bitsPerSecond * 10 + (*d - '0');
        p = nextWord(p, word, sizeof word, &tooLong);
    }
    return word[0] == '\0' && !tooLong && out->bitsPerSecond >= 12 && sendBudgetFor(out->bitsPerSecond) > 0;
}

void meetByCode(const char* text) {
    static MeetArguments arguments;
    if (!scanMeetCommandLine(text, &arguments)) endNetworkSetUp(TEXT_MEET_PARAMETERS, EXIT_BAD_PARAMETERS);
    peerLink.sendBudget = sendBudgetFor(arguments.bitsPerSecond);
    // The server is the opponent as far as the link can tell: every datagram
    // goes to it and only its datagrams are heard, and it relays both ways.
    openPeerLink("0.0.0.0", 0, arguments.server, arguments.serverPort);

    MeetMessage request;
    std::memset(&request, 0, sizeof request);
    request.type = arguments.host ? MEET_HOST : MEET_JOIN;
    request.nonce = static_cast<uint64_t>(platformTickCount()) << 16 ^ static_cast<uint64_t>(localTime()) ^ 0x5A4D;
    request.bitsPerSecond = static_cast<uint32_t>(arguments.bitsPerSecond);
    std::memcpy(request.code, arguments.code, MEET_CODE_CHARS);

    static char notice[512];
    if (arguments.host) {
        // The notice waits for the code; until then Escape and the 30-second question still hold.
        peerLink.linkDeadline = localTime() + LINK_DEADLINE_MS;
    } else {
        writeRoomNotice("Joining Room ", arguments.code, notice);
        setConnectionNotice(notice);
        checkLink(false);
    }
    static uint8_t bytes[RECEIVE_BUFFER_BYTES];
    uint32_t nextRequest = localTime();
    for (;;) {
        checkLink(true);
        if (static_cast<int32_t>(localTime() - nextRequest) >= 0) {
            encodeMeetMessage(request, bytes);
            sendToPeer(bytes, MEET_DATAGRAM_BYTES);
            nextRequest = localTime() + MEET_REQUEST_INTERVAL_MS;
        }
        int32_t length = receiveFromPeer(bytes, sizeof bytes);
        MeetMessage reply;
        if (length < 0 || !decodeMeetMessage(bytes, length, &reply) || reply.nonce != request.nonce) continue;
        if (reply.type == MEET_CHALLENGE) {
            request.cookie = reply.cookie;
            nextRequest = localTime();
        } else if (reply.type == MEET_ROOM && arguments.host && !connectionNoticeShown()) {
            writeRoomNotice("Your Room Code: ", reply.code, notice);
            setConnectionNotice(notice);
            checkLink(false);
        } else if (reply.type == MEET_PEER) {
            peerLink.meetRole = reply.detail == 1 ? MEET_ROLE_LEAD : MEET_ROLE_FOLLOW;
            // Both copies send at the room's line speed (the host's, within the
            // server's limit), which is also what the relay lets through.
            int32_t roomBits = static_cast<int32_t>(reply.bitsPerSecond);
            if (roomBits >= 12 && sendBudgetFor(roomBits) > 0) peerLink.sendBudget = sendBudgetFor(roomBits);
            tryDirectPath(reply);
            break;
        } else if (reply.type == MEET_ERROR) {
            const char* reason = reply.detail == MEET_NO_SUCH_ROOM ? TEXT_MEET_NO_SUCH_ROOM
                                 : reply.detail == MEET_ROOM_FULL  ? TEXT_MEET_ROOM_FULL
                                                                   : TEXT_MEET_SERVER_FULL;
            endNetworkSetUp(reason, EXIT_CONNECTION_ABORTED);
        } else if (reply.type == MEET_CLOSED) {
            endNetworkSetUp(TEXT_MEET_CLOSED, EXIT_CONNECTION_ABORTED);
        }
    }
}
