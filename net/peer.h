// The command line and the UDP peer link.
#pragma once
#include <cstdint>

constexpr int32_t RECEIVE_BUFFER_BYTES = 2048;
constexpr int32_t MAX_HOST_CHARS = 127;

struct PeerLink {
    bool active;               // true exactly in network play
    uint32_t ownAddress;       // network byte order
    int32_t ownPort;           // as written on the command line
    uint32_t opponentAddress;  // network byte order
    int32_t opponentPort;
    int32_t socket;
    int32_t sendBudget;        // bytes per second for state packets
    uint32_t nextSendTime;
    uint32_t lastAcceptedTick;
    uint32_t packetsSent, bytesSent, packetsReceived, bytesReceived;
    uint32_t minimumRoundTrip;
    uint32_t linkDeadline;
    uint32_t pingSendTimes[256];
};

extern PeerLink peerLink;
extern uint8_t datagramBuffer[RECEIVE_BUFFER_BYTES];

// Start-up: single play, or the link open and clocks synchronised, or the
// process ends with a message box and its exit code.
void parseCommandLine(const char* text);
void openPeerLink(const char* ownHost, int32_t ownPort, const char* opponentHost, int32_t opponentPort);
void closePeerLink();
