// Merging the peer's state into the world: the remote ship and its shots,
// their replay, level adoption and the rock field.
#pragma once
#include <cstdint>

#include "net/packets.h"

constexpr uint32_t REMOTE_BULLET_LIFE = 64;
// The remote ship and its shots are replayed from a packet's tick to ours for
// at most this many ticks (one second). A packet older than that is stale:
// its ship and shots are taken as sent. Real packets are a few ticks old; the
// bound keeps what one datagram costs small whatever it claims.
constexpr uint32_t MAX_REPLAY_TICKS = 64;

// Merges one accepted state of the peer into the world. In order: the remote
// ship explodes where it stood when its life count changed; score, ship and
// shots are taken and replayed from the state's tick to ours; a newer level
// (no further ahead of our clock than a packet may be) is adopted and brought
// to our tick, moved back when it begins ahead of us; on the level both
// copies are in, the smaller rock size wins slot by slot, and on equal sizes
// at different places the clock follower takes the leader's pieces; pieces
// are moved by the ticks from the state's tick to ours (back, for a state
// ahead of us). An adopted level places our ship anew, and one of four
// groups starts our game over. Returns false when a level was adopted:
// that is the costliest merge, and the frame takes one a frame.
bool mergePeerState(const PeerState& peer);
