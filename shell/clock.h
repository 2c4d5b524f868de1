// The tick catch-up rule of the main loop; the clock values are in core/clock.h.
#pragma once
#include <cstdint>

#include "core/clock.h"

constexpr uint32_t MAX_CATCH_UP_TICKS = 64;

// Runs every due tick through stepWorld, or in single play drops a backlog
// above MAX_CATCH_UP_TICKS (those ticks are skipped, not simulated).
void runCatchUp();
