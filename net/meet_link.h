// Meeting by a room code through zor-meet: "--host [server] [bits]" and "--join CODE [server] [bits]".
#pragma once
#include <cstdint>

// The server a copy meets through when the command line names none; a build
// may set another with -DZOR_MEET_SERVER=name[:port].
#ifndef ZOR_MEET_SERVER
#define ZOR_MEET_SERVER "localhost"
#endif
constexpr uint16_t MEET_SERVER_PORT = 7412;
constexpr int32_t MEET_DEFAULT_BITS = 28800;
constexpr uint32_t MEET_REQUEST_INTERVAL_MS = 500;
// After meeting, how long the copies try the direct path before the relay,
// and how often they probe it (less often when the line would not carry that).
constexpr uint32_t MEET_DIRECT_TRIAL_MS = 3000;
constexpr uint32_t MEET_PROBE_INTERVAL_MS = 100;

constexpr const char* TEXT_MEET_PARAMETERS =
    "Error: Parameters must be --host [Server] [Bits Per Second] or --join [Room Code] [Server] [Bits Per Second]";
constexpr const char* TEXT_MEET_NO_SUCH_ROOM = "Error: No Room With This Code";
constexpr const char* TEXT_MEET_ROOM_FULL = "Error: This Room Is Full";
constexpr const char* TEXT_MEET_SERVER_FULL = "Error: The Meeting Server Is Full";
constexpr const char* TEXT_MEET_CLOSED = "Error: The Room Was Closed";

// PeerLink.meetRole: 0 outside a meeting, where the port rule decides.
enum MeetRole : int32_t { MEET_ROLE_NONE = 0, MEET_ROLE_FOLLOW = 1, MEET_ROLE_LEAD = 2 };

// The two forms read from a command line.
struct MeetArguments {
    bool host;
    char code[8];
    char server[128];
    uint16_t serverPort;
    int32_t bitsPerSecond;
};

// True when the command line starts with --host or --join.
bool isMeetCommandLine(const char* text);
// Reads either form; false when it is neither (bad code, server or number).
bool scanMeetCommandLine(const char* text, MeetArguments* out);

// parseCommandLine: meets the other copy through the server and returns with
// the link open, directly to the other copy or through the server's relay
// (tryDirectPath), and with the role the server gave; or ends the process
// with a message box and its exit code.
void meetByCode(const char* text);

struct MeetMessage;
// meetByCode, with the link open to the server and peer its MEET_PEER: both
// copies probe each other's endpoint as the server saw it, at once, so that
// routers that keep a port per destination open for the other. A copy sends
// directly once it knows its datagrams arrive that way (the other's probe
// says it heard ours) and through the relay otherwise, at once when the
// server names no endpoint (a page's). Both choices are made alike whenever
// the probes cross both ways, and the trial ends as soon as both know; where
// they differ (probes lost at the end of the trial), each copy still hears
// the other on both paths (PeerLink.otherPath*), so the match plays.
void tryDirectPath(const MeetMessage& peer);
