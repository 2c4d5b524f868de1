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
// The frame loop: the glyph size (a fraction of the frame's width) the status
// line of length glyphs is drawn at: 0.02, or less for a line that would not
// fit in all but a hundredth of the width at each side.
constexpr float STATUS_GLYPH_SIZE = 0.02f;
constexpr float STATUS_LINE_ROOM = 0.98f;
inline float statusGlyphSize(int32_t length) {
    float wide = static_cast<float>(length);
    return wide * STATUS_GLYPH_SIZE > STATUS_LINE_ROOM ? STATUS_LINE_ROOM / wide : STATUS_GLYPH_SIZE;
}
// Every frame (and once at start-up), just before presentation.
void checkCreditKeys();
uint8_t nextCreditByte(bool reset);
