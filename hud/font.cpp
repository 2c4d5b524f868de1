// The eight-segment font: glyph strings drawn as runs of pixels straight into the frame buffer.
#include "hud/font.h"

#include "render/framebuffer.h"

extern const SegmentGlyph DIGIT_GLYPHS[10] = {0x7D, 0x80, 0x4F, 0x57, 0x72, 0x37, 0x3B, 0x54, 0x7F, 0x76};

namespace {

// Far enough outside any frame that every clipping test drops it, small
// enough that cell arithmetic on it cannot overflow.
constexpr float PIXEL_LIMIT = 16777216.0f;

// trunc(scale x v) as a pixel index; NaN and huge values land far outside.
int32_t toPixel(int32_t scale, float v) {
    float p = static_cast<float>(scale) * v;
    if (!(p > -PIXEL_LIMIT)) return -static_cast<int32_t>(PIXEL_LIMIT);
    if (p > PIXEL_LIMIT) return static_cast<int32_t>(PIXEL_LIMIT);
    return static_cast<int32_t>(p);
}

// Writes one run of count pixels, step bytes apart. With RAMP_ADD the pixel is
// clamped into the grey ramp and brightened by the low byte (0 draws nothing);
// without it the low byte is stored.
void writeRun(uint8_t* p, int32_t count, int32_t step, uint16_t col) {
    uint8_t low = static_cast<uint8_t>(col & 0xFF);
    if (col & RAMP_ADD) {
        if (low == 0) return;
        for (int32_t i = 0; i < count; i++, p += step) {
            uint8_t v = *p;
            if (v < RAMP_BASE) v = RAMP_BASE;
            if (v > RAMP_TOP) v = RAMP_TOP;
            *p = static_cast<uint8_t>(v + low);
        }
    } else {
        for (int32_t i = 0; i < count; i++, p += step) *p = low;
    }
}

// A segment is a run of pixels along one axis of the frame at one line across
// it; a vertical segment is a horizontal one with the axes swapped. The one
// difference between the two: a vertical segment's line may lie on the far
// edge (x = 1, or x = width in pixels), which then draws the last column,
// while a horizontal one at y = 1 (or y = height) draws nothing.
struct RunAxes {
    int32_t alongSize, acrossSize;  // the frame's extent along the run and across it
    int32_t alongStep, acrossStep;  // bytes from one pixel to the next along and across
    bool farEdgeDraws;
};

RunAxes alongRows() { return {frameBuffer.width, frameBuffer.height, 1, frameBuffer.pitch, false}; }
RunAxes alongColumns() { return {frameBuffer.height, frameBuffer.width, frameBuffer.pitch, 1, true}; }

// The run [a0, a1] (either order) at line c, in fractions of the frame:
// clipped to [0, 1], then truncated to pixels.
void drawRelativeRun(const RunAxes& ax, uint16_t col, float a0, float a1, float c) {
    if (!(c >= 0.0f && (ax.farEdgeDraws ? c <= 1.0f : c < 1.0f))) return;
    if (a1 < a0) {
        float t = a0;
        a0 = a1;
        a1 = t;
    }
    if (!(a0 <= 1.0f && a1 >= 0.0f)) return;
    if (a0 < 0.0f) a0 = 0.0f;
    if (a1 > 1.0f) a1 = 1.0f;
    int32_t line = toPixel(ax.acrossSize, c);
    if (line > ax.acrossSize - 1) line = ax.acrossSize - 1;
    int32_t p0 = toPixel(ax.alongSize, a0);
    int32_t p1 = toPixel(ax.alongSize, a1);
    if (p1 > ax.alongSize - 1) p1 = ax.alongSize - 1;
    if (frameBuffer.pixels == nullptr || line < 0 || p0 > p1) return;
    writeRun(frameBuffer.pixels + line * ax.acrossStep + p0 * ax.alongStep, p1 - p0 + 1, ax.alongStep, col);
}

// The run of pixels [a0, a1] (either order, both ends drawn) at line c,
// clipped to the frame.
void drawPixelRun(const RunAxes& ax, uint16_t col, int32_t a0, int32_t a1, int32_t c) {
    if (c < 0 || (ax.farEdgeDraws ? c > ax.acrossSize : c >= ax.acrossSize)) return;
    if (a1 < a0) {
        int32_t t = a0;
        a0 = a1;
        a1 = t;
    }
    if (a0 > ax.alongSize || a1 < 0) return;
    if (a0 < 0) a0 = 0;
    if (a0 > ax.alongSize - 1) a0 = ax.alongSize - 1;
    if (a1 > ax.alongSize - 1) a1 = ax.alongSize - 1;
    if (c > ax.acrossSize - 1) c = ax.acrossSize - 1;
    if (frameBuffer.pixels == nullptr || c < 0 || a0 < 0) return;
    writeRun(frameBuffer.pixels + c * ax.acrossStep + a0 * ax.alongStep, a1 - a0 + 1, ax.alongStep, col);
}

struct TextColours {
    uint16_t lit;
    uint16_t unlit;
};

// The lit and unlit colours of a text. Stored unlit segments of pixel text sit
// at the foot of the ramp; those of relative text start at 40.
TextColours textColours(uint16_t col, bool pixelText) {
    int32_t c = (col & 0xFF) >> 2;
    int32_t dim = c > 56 ? c - 56 : 0;
    if (col & RAMP_ADD) return {static_cast<uint16_t>(RAMP_ADD + c), static_cast<uint16_t>(RAMP_ADD + dim)};
    if (pixelText) return {static_cast<uint16_t>(96 + c), static_cast<uint16_t>(96 + dim)};
    return {static_cast<uint16_t>(96 + c), static_cast<uint16_t>(40 + c)};
}

// Segment k of a relative cell with centre (xc, yc) and half-extent a.
void drawCellSegment(int32_t k, uint16_t col, float xc, float yc, float a) {
    switch (k) {
        case 0: drawSegmentH(col, xc - a, xc + a, yc + a); break;
        case 1: drawSegmentH(col, xc - a, xc + a, yc); break;
        case 2: drawSegmentH(col, xc - a, xc + a, yc - a); break;
        case 3: drawSegmentV(col, xc - a, yc, yc + a); break;
        case 4: drawSegmentV(col, xc + a, yc, yc + a); break;
        case 5: drawSegmentV(col, xc - a, yc - a, yc); break;
        case 6: drawSegmentV(col, xc + a, yc - a, yc); break;
        default: drawSegmentV(col, xc, yc - a, yc + a); break;
    }
}

// Segment k of a 5 x 5 pixel cell with left column l and top row t.
void drawPixelCellSegment(int32_t k, uint16_t col, int32_t l, int32_t t) {
    int32_t r = l + 4, b = t + 4, m = t + 2;
    switch (k) {
        case 0: drawSegmentHPixels(l, r, b, col); break;
        case 1: drawSegmentHPixels(l, r, m, col); break;
        case 2: drawSegmentHPixels(l, r, t, col); break;
        case 3: drawSegmentVPixels(l, m, b, col); break;
        case 4: drawSegmentVPixels(r, m, b, col); break;
        case 5: drawSegmentVPixels(l, t, m, col); break;
        case 6: drawSegmentVPixels(r, t, m, col); break;
        default: drawSegmentVPixels(l + 2, t, b, col); break;
    }
}

}  // namespace

void formatNumber(SegmentGlyph* buffer, int32_t n, uint32_t value) {
    if (n < 0) n = 0;
    buffer[n] = 0;
    for (int32_t k = n - 1; k >= 0; k--) {
        buffer[k] = DIGIT_GLYPHS[value % 10];
        value /= 10;
    }
}

int32_t textLength(const SegmentGlyph* text) {
    int32_t n = 0;
    while (text[n] != 0) n++;
    return n;
}

void drawSegmentH(uint16_t col, float x0, float x1, float y) { drawRelativeRun(alongRows(), col, x0, x1, y); }

void drawSegmentV(uint16_t col, float x, float y0, float y1) { drawRelativeRun(alongColumns(), col, y0, y1, x); }

void drawSegmentHPixels(int32_t x0, int32_t x1, int32_t y, uint16_t col) { drawPixelRun(alongRows(), col, x0, x1, y); }

void drawSegmentVPixels(int32_t x, int32_t y0, int32_t y1, uint16_t col) { drawPixelRun(alongColumns(), col, y0, y1, x); }

void drawText(uint16_t col, const SegmentGlyph* text, float x, float y, float size) {
    TextColours colours = textColours(col, false);
    float xc = x + size / 2.0f;
    float yc = y + size / 2.0f;
    float a = 0.4f * size;
    for (; *text != 0; text++) {
        SegmentGlyph b = *text == GLYPH_BLANK ? 0 : *text;
        // Unlit segments first, so the lit ones win where they overlap.
        for (int32_t k = 0; k < 8; k++)
            if (!(b & (1u << k))) drawCellSegment(k, colours.unlit, xc, yc, a);
        for (int32_t k = 0; k < 8; k++)
            if (b & (1u << k)) drawCellSegment(k, colours.lit, xc, yc, a);
        xc = xc + size;
    }
}

void drawTextPixels(uint16_t col, const SegmentGlyph* text, float x, float y) {
    TextColours colours = textColours(col, true);
    int32_t l = toPixel(frameBuffer.width, x);
    int32_t t = toPixel(frameBuffer.height, y);
    for (; *text != 0; text++, l += 6) {
        if (l > frameBuffer.width) return;  // every further cell lies further right
        SegmentGlyph b = *text == GLYPH_BLANK ? 0 : *text;
        for (int32_t k = 0; k < 8; k++)
            if (!(b & (1u << k))) drawPixelCellSegment(k, colours.unlit, l, t);
        for (int32_t k = 0; k < 8; k++)
            if (b & (1u << k)) drawPixelCellSegment(k, colours.lit, l, t);
    }
}
