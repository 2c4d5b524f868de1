// The status line, the diagnostics lines and the hidden credit text.
#pragma once
#include <cstdint>
#include "hud/font.h"

constexpr int32_t DIAGNOSTICS_CAPACITY = 56;  // longest line (F2 of a link met by code): 55 glyphs and the end
constexpr int32_t CREDIT_GLYPHS = 44;
constexpr int32_t CREDIT_CAPACITY = CREDIT_GLYPHS + 1;

extern const SegmentGlyph STATUS_SINGLE[5];
extern const SegmentGlyph STATUS_WAITING[16];
extern const SegmentGlyph STATUS_RECEIVING[15];
extern const SegmentGlyph DEFAULT_STATUS[4];  // shown in the first frame only
extern const SegmentGlyph STATUS_PAUSED[7];
extern const SegmentGlyph STATUS_NO_PAUSE[9];

extern SegmentGlyph diagnosticsLine[DIAGNOSTICS_CAPACITY];
extern SegmentGlyph creditText[CREDIT_CAPACITY];
// What the frame loop draws at the bottom of the view.
extern const SegmentGlyph* statusText;

// Once per frame after the status line is drawn and the clock read: the
// text the next frame shows: diagnostics while F1, F2 or F3 is held, else
// PAUSED while paused, else for a moment the notice of the player's last own
// key (volume, flash setting, no pause in network play), else the play status.
void updateStatusLine();
uint32_t rockChecksum();
// Every frame (and once at start-up), just before presentation.
void checkCreditKeys();
uint8_t nextCreditByte(bool reset);
