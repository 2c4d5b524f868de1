// The command line and the UDP peer link.
#pragma once
#include <cstdint>

#include "platform/sockets.h"

constexpr int32_t RECEIVE_BUFFER_BYTES = 2048;
constexpr int32_t MAX_HOST_CHARS = 127;
constexpr int32_t DEFAULT_SEND_BUDGET = 1024;  // bytes per second before the command line is read
constexpr uint32_t UNMEASURED_ROUND_TRIP = 2147483647u;
constexpr uint32_t PORT_MAPPING_TIMEOUT_MS = 1000;  // what asking the router may cost at most

// Exit codes of the network set-up.
constexpr int32_t EXIT_SOCKETS_UNAVAILABLE = 2;
constexpr int32_t EXIT_OWN_HOST_UNKNOWN = 3;
constexpr int32_t EXIT_OPPONENT_HOST_UNKNOWN = 4;
constexpr int32_t EXIT_BAD_PARAMETERS = 5;
constexpr int32_t EXIT_CANNOT_BIND = 7;  // 6 is the shell's: no window could be opened
constexpr int32_t EXIT_CONNECTION_ABORTED = 9;

constexpr const char* NET_CAPTION = "ZOR-3D-NET";
constexpr const char* TEXT_SOCKETS_UNAVAILABLE = "Error: Winsock-0";
constexpr const char* TEXT_OWN_HOST_UNKNOWN = "Error: Winsock-1";
constexpr const char* TEXT_OPPONENT_HOST_UNKNOWN = "Error: Winsock-2";
constexpr const char* TEXT_ADDRESS_NOT_HERE =
    "Error: Cannot use [Your IP/DNS]: it is no address of this machine.\n"
    "Behind a router type 0.0.0.0 or this machine's own address,\n"
    "and the router's public address as [Opponents IP/DNS].";
constexpr const char* TEXT_PORT_IN_USE = "Error: Cannot use [Your Port]: another program is using it";
constexpr const char* TEXT_CANNOT_BIND = "Error: Cannot use [Your IP/DNS] [Your Port]";
constexpr const char* TEXT_BAD_PARAMETERS =
    "Error: Parameters must be [Your IP/DNS] [Your Port] [Opponents IP/DNS] [Opponents Port] [Bits Per Second]";

struct PeerLink {
    bool active;               // true exactly in network play
    NetAddress ownAddress;     // IPv4 or IPv6, network byte order; the "any" address when typed so
    int32_t ownPort;           // as written on the command line
    NetAddress opponentAddress;  // of the same family as ownAddress
    int32_t opponentPort;
    int32_t socket;
    int32_t sendBudget;        // bytes per second for state packets
    uint32_t nextSendTime;
    uint32_t lastAcceptedTick;
    uint32_t packetsSent, bytesSent, packetsReceived, bytesReceived;
    uint32_t minimumRoundTrip;
    uint32_t linkDeadline;
    uint32_t pingSendTimes[256];
    int32_t sendRemainder;     // milliseconds x budget the pacing division left over
    // The opponent's UDP port, the one datagrams go to and are heard from: the
    // low 16 bits of opponentPort, until the handshake hears the opponent
    // from another port of its address (its router gave it another).
    uint16_t opponentSocketPort;
    int32_t meetRole;          // MeetRole: the role zor-meet gave, 0 outside a meeting
    // Met by code: true while our datagrams go through the server's relay.
    bool relayed;
    // Met by code, the opponent's other way to us, heard as the opponent too:
    // the server while we send directly (the opponent may be relaying), the
    // opponent's own endpoint while we relay (it may be sending directly).
    // Port 0: none.
    NetAddress otherPathAddress;
    uint16_t otherPathPort;
};

extern PeerLink peerLink;

// The five arguments of network play as read from the command line.
struct CommandLineArguments {
    char ownHost[MAX_HOST_CHARS + 1];
    int32_t ownPort;
    char opponentHost[MAX_HOST_CHARS + 1];
    int32_t opponentPort;
    int32_t bitsPerSecond;
    bool hostTooLong;  // a host field held more than MAX_HOST_CHARS characters
};

// Start-up: single play, or the link open and clocks synchronised, or the
// process ends with a message box and its exit code.
void parseCommandLine(const char* text);
void openPeerLink(const char* ownHost, int32_t ownPort, const char* opponentHost, int32_t opponentPort);
void closePeerLink();

// True when the text is empty or holds nothing but blanks (0x20): single play.
bool isBlankCommandLine(const char* text);
// Reads "host port host port bits" the way "%s %d %s %d %d" does, stopping at
// the first field that does not match; unread numbers and hosts stay 0/empty.
// Host fields are cut at MAX_HOST_CHARS and flagged. Returns the fields read.
int32_t scanCommandLine(const char* text, CommandLineArguments* out);
// bits * 90 / 1000 in unsigned 32-bit arithmetic: 72 % of the byte rate.
int32_t sendBudgetFor(int32_t bitsPerSecond);

// Result of receiveFromPeer besides a length.
constexpr int32_t PEER_NOTHING = -1;   // no datagram waiting, or the read failed
constexpr int32_t PEER_STRANGER = -2;  // a datagram from someone else, dropped untouched

// Reads one datagram into bytes (capacity of them at most; RECEIVE_BUFFER_BYTES
// hold any the game takes) and returns its length when it came from the
// opponent's address and port (or, met by code, from its other path).
int32_t receiveFromPeer(uint8_t* bytes, int32_t capacity);
// The handshake and the state packets: like receiveFromPeer, but takes a
// datagram from any port of the opponent's address and stores that port; one
// from the other path is stored as the opponent's current port.
int32_t receiveFromPeerAnyPort(uint8_t* bytes, int32_t capacity, uint16_t* port);
// Sends the first length bytes of bytes to the opponent; failures are ignored.
void sendToPeer(const uint8_t* bytes, int32_t length);
// Whether a datagram from address:port (port in host order) is the opponent's.
bool isFromOpponent(const NetAddress& address, uint16_t port);
// The own and opponent addresses to use among those their hosts stand for:
// the first opponent address this machine has a route to (else the first)
// that an own address of its family goes with; an own "any" address takes
// the opponent's family. False when no two go together.
bool choosePeerAddresses(const NetAddress* own, int32_t ownCount, const NetAddress* opponent, int32_t opponentCount,
                         NetAddress* chosenOwn, NetAddress* chosenOpponent);

// Every record of net back to its process-start state (tests): an open link
// closed, then the link, the handshake, the pacing, the ports on trial, the
// packets' own state and the watchdog's notice.
void resetNetState();

// Shows the box of a failed set-up, closes the link and ends the process.
[[noreturn]] void endNetworkSetUp(const char* text, int32_t exitCode);
