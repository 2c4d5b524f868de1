// The status line, the diagnostics lines and the hidden credit text.
#pragma once
#include <cstdint>
#include "hud/font.h"

extern const SegmentGlyph* statusText;

// Once per frame after the status line is drawn; first reads the game clock.
void updateStatusLine();
uint32_t rockChecksum();
// Every frame (and once at start-up), just before presentation.
void checkCreditKeys();
uint8_t nextCreditByte(bool reset);
