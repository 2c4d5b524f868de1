// The one-bit coverage mask and triangle scan conversion.
#pragma once
#include <cstdint>

constexpr int32_t MASK_WORDS = 1024 * 768 / 32;

// Bit (x mod 32) of word x / 32 of a row: set while pixel x is free.
extern uint32_t coverageMask[MASK_WORDS];

// All in-use words to all ones (every pixel still to be drawn).
void resetCoverageMask();
