// A port that moves in a match: the opponent's router may give it another
// port at any time, and its packets then come from there.
#pragma once
#include <cstdint>

// State packets from one new port of the opponent's address, well-formed,
// each after the last one we took and after the one before from that port,
// no further ahead of our clock than a packet may be: this many in a row
// make that port the opponent's. Ports watched at once.
constexpr int32_t PORT_PROOF_PACKETS = 3;
constexpr int32_t PORT_CANDIDATES = 4;
// A ping or hello of a restarted opponent from a new port is believed once
// its old port has been quiet this long: while its packets still come, they
// are from the opponent, and the port stays.
constexpr uint32_t RESTART_QUIET_MS = 500;

// A datagram from the opponent's address on another port than its own:
// true when it made that port the opponent's (the datagram is then taken as
// one of the opponent's); false when it is dropped.
bool takeMovedPortDatagram(const uint8_t* bytes, int32_t length, uint16_t port);
// A state packet from the opponent's own port was taken: runs on other
// ports start over.
void forgetPortCandidates();
