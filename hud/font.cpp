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

void drawSegmentH(uint16_t col, float x0, float x1, float y) {
    if (!(y >= 0.0f && y < 1.0f)) return;
    if (x1 < x0) {
        float t = x0;
        x0 = x1;
        x1 = t;
    }
    if (!(x0 <= 1.0f && x1 >= 0.0f)) return;
    if (x0 < 0.0f) x0 = 0.0f;
    if (x1 > 1.0f) x1 = 1.0f;
    int32_t row = toPixel(frameBuffer.height, y);
    if (row >= frameBuffer.height) row = frameBuffer.height - 1;
    int32_t c0 = toPixel(frameBuffer.width, x0);
    int32_t c1 = toPixel(frameBuffer.width, x1);
    if (c1 > frameBuffer.width - 1) c1 = frameBuffer.width - 1;
    if (frameBuffer.pixels == nullptr || row < 0 || c0 > c1) return;
    writeRun(frameBuffer.pixels + row * frameBuffer.pitch + c0, c1 - c0 + 1, 1, col);
}

void drawSegmentV(uint16_t col, float x, float y0, float y1) {
    if (!(x >= 0.0f && x <= 1.0f)) return;
    if (y1 < y0) {
        float t = y0;
        y0 = y1;
        y1 = t;
    }
    if (!(y0 <= 1.0f && y1 >= 0.0f)) return;
    if (y0 < 0.0f) y0 = 0.0f;
    if (y1 > 1.0f) y1 = 1.0f;
    int32_t column = toPixel(frameBuffer.width, x);
    if (column > frameBuffer.width - 1) column = frameBuffer.width - 1;
    int32_t r0 = toPixel(frameBuffer.height, y0);
    int32_t r1 = toPixel(frameBuffer.height, y1);
    if (r1 > frameBuffer.height - 1) r1 = frameBuffer.height - 1;
    if (frameBuffer.pixels == nullptr || column < 0 || r0 > r1) return;
    writeRun(frameBuffer.pixels + r0 * frameBuffer.pitch + column, r1 - r0 + 1, frameBuffer.pitch, col);
}

void drawSegmentHPixels(int32_t x0, int32_t x1, int32_t y, uint16_t col) {
    if (y < 0 || y >= frameBuffer.height) return;
    if (x1 < x0) {
        int32_t t = x0;
        x0 = x1;
        x1 = t;
    }
    if (x0 > frameBuffer.width || x1 < 0) return;
    if (x0 < 0) x0 = 0;
    if (x0 > frameBuffer.width - 1) x0 = frameBuffer.width - 1;
    if (x1 > frameBuffer.width - 1) x1 = frameBuffer.width - 1;
    if (frameBuffer.pixels == nullptr || x0 < 0) return;
    writeRun(frameBuffer.pixels + y * frameBuffer.pitch + x0, x1 - x0 + 1, 1, col);
}

void drawSegmentVPixels(int32_t x, int32_t y0, int32_t y1, uint16_t col) {
    if (x < 0 || x > frameBuffer.width) return;
    if (y1 < y0) {
        int32_t t = y0;
        y0 = y1;
        y1 = t;
    }
    if (y0 > frameBuffer.height || y1 < 0) return;
    if (y0 < 0) y0 = 0;
    if (y0 > frameBuffer.height - 1) y0 = frameBuffer.height - 1;
    if (y1 > frameBuffer.height - 1) y1 = frameBuffer.height - 1;
    if (x > frameBuffer.width - 1) x = frameBuffer.width - 1;
    if (frameBuffer.pixels == nullptr || x < 0 || y0 < 0) return;
    writeRun(frameBuffer.pixels + y0 * frameBuffer.pitch + x, y1 - y0 + 1, frameBuffer.pitch, col);
}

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
