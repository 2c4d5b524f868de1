// The eight-segment font and text drawing straight into the frame buffer.
#pragma once
#include <cstdint>

using SegmentGlyph = uint8_t;  // bit k lit = segment k

constexpr SegmentGlyph GLYPH_BLANK = 0xFF;  // a cell with no segment lit
constexpr uint16_t RAMP_ADD = 0x100;        // colour flag: clamp into the ramp, then add
extern const SegmentGlyph DIGIT_GLYPHS[10];

// Text at relative (x, y), cells size wide (relative units).
void drawText(uint16_t col, const SegmentGlyph* text, float x, float y, float size);
// Text with 5 x 5 pixel cells, 6 pixels apart, first cell at the pixel of relative (x, y).
void drawTextPixels(uint16_t col, const SegmentGlyph* text, float x, float y);
// Exactly n digit glyphs of value, most significant first, and a 0 after them.
void formatNumber(SegmentGlyph* buffer, int32_t n, uint32_t value);
int32_t textLength(const SegmentGlyph* text);
void drawSegmentH(uint16_t col, float x0, float x1, float y);
void drawSegmentV(uint16_t col, float x, float y0, float y1);
void drawSegmentHPixels(int32_t x0, int32_t x1, int32_t y, uint16_t col);
void drawSegmentVPixels(int32_t x, int32_t y0, int32_t y1, uint16_t col);
