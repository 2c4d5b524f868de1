// Shot motion: every live shot one tick on, breaking the rock it comes to lie in.
#pragma once
#include <cstdint>

// Shot j moved one tick; in single play, and for player 0's shots, a rock it
// now lies in breaks, scored to the shot's player.
void stepBullet(int32_t j);
void stepBullets();
// The peer's shots only (slots 8..15), as a packet's replay runs them.
void stepRemoteBullets();
