// The segment font: number formatting, colours, clipping at the frame's edges, pixel cells.
#include "hud/font.h"
#include "hud/hud.h"

#include <gtest/gtest.h>

#include "hud_support.h"

using namespace hudtest;

namespace {

// Checks the segment font from number to pixel: formatNumber makes a string of glyph bytes ended
// by 0, and the drawing calls turn each byte into eight segments, lit where the bit is set.
// Colours come in two kinds: stored ones put fixed values in the frame, while those from RAMP_ADD
// up brighten what is already there. Each frame test first calls useTestFrame, which sets the size
// and fill, then draws and reads pixels back from testPixels. The remaining tests draw past the
// edges or without a bitmap and look for stray writes.
struct FormatCase {
    int32_t n;
    uint32_t value;
    SegmentGlyph expected[12];
};

TEST(FormatNumber, WritesExactlyNDigitsAndAnEnd) {
    const FormatCase cases[] = {
        {3, 1234, {0x4F, 0x57, 0x72, 0}},  // the thousands are dropped
        {10, 0, {0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0}},
        {10, 4294967295u, {0x72, 0x4F, 0x76, 0x72, 0x76, 0x3B, 0x54, 0x4F, 0x76, 0x37, 0}},
        {2, 7, {0x7D, 0x54, 0}},
        {0, 99, {0}},
    };
    for (const FormatCase& c : cases) {
        SegmentGlyph buffer[12];
        // The 0xAA fill shows how far formatNumber writes: n digits, the ending 0 at index n, and
        // nothing at n + 1. The largest n is 10, so index 11 is still inside the buffer.
        std::memset(buffer, 0xAA, sizeof buffer);
        formatNumber(buffer, c.n, c.value);
        for (int32_t k = 0; k <= c.n; k++) EXPECT_EQ(buffer[k], c.expected[k]) << c.value << " glyph " << k;
        EXPECT_EQ(buffer[c.n + 1], 0xAA) << "wrote past the end for " << c.value;
    }
}

// A blank 0xFF takes up a cell and is counted; only the 0 byte ends the text.
TEST(TextLength, CountsBytesBeforeTheEndIncludingBlanks) {
    const SegmentGlyph empty[] = {0, 0x7D};
    const SegmentGlyph line[] = {0x7D, 0xFF, 0x80, 0xFF, 0};
    EXPECT_EQ(textLength(empty), 0);
    EXPECT_EQ(textLength(line), 4);
}

class FontFrame : public FrameFixture {};

TEST_F(FontFrame, StoredColourDrawsLitWhiteAndUnlitDarkGrey) {
    useTestFrame(512, 384, 120);
    const SegmentGlyph text[] = {0xFF, 0x80, 0};
    drawText(255, text, 0.1f, 0.2f, 0.05f);
    // A blank cell still draws its segments in the unlit value, so reading it finds no lit bit and
    // gives 0xFF.
    EXPECT_EQ(readStoredGlyph(0.1f, 0.2f, 0.05f, 0, 159, 103), 0xFF);  // every segment 103
    EXPECT_EQ(readStoredGlyph(0.1f, 0.2f, 0.05f, 1, 159, 103), 0x80);
}

struct RampCase {
    uint8_t under;
    uint8_t lit, unlit;
};

TEST_F(FontFrame, HudColourBrightensWhatIsUnderIt) {
    // The background is clamped to the ramp before 63 (lit) or 7 (unlit) is added. 50 is raised to
    // 96 and gives 159 and 103, 120 stays and gives 183 and 127, and 200 is lowered to 159 and
    // gives 222 and 166.
    const RampCase cases[] = {{50, 159, 103}, {120, 183, 127}, {200, 222, 166}};
    const SegmentGlyph text[] = {0x80, 0};
    for (const RampCase& c : cases) {
        useTestFrame(512, 384, c.under);
        drawText(511, text, 0.1f, 0.2f, 0.05f);
        EXPECT_EQ(readStoredGlyph(0.1f, 0.2f, 0.05f, 0, c.lit, c.unlit), 0x80) << int(c.under);
    }
}

TEST_F(FontFrame, DimRampColourDrawsNoUnlitSegments) {
    useTestFrame(512, 384, 120);
    const SegmentGlyph text[] = {0x80, 0};
    drawText(0x100 + 100, text, 0.1f, 0.2f, 0.05f);  // c = 25
    // A low byte of 100 adds 100 / 4 = 25 to lit segments. The unlit value expected is the plain
    // background, since those segments are not drawn.
    EXPECT_EQ(readStoredGlyph(0.1f, 0.2f, 0.05f, 0, 120 + 25, 120), 0x80);
    const SegmentGlyph blank[] = {0xFF, 0};
    useTestFrame(512, 384, 120);
    drawText(0x100 + 100, blank, 0.1f, 0.2f, 0.05f);
    EXPECT_EQ(countNot(120), 0);
}

TEST_F(FontFrame, RampColourWithZeroLowByteDrawsNothing) {
    useTestFrame(512, 384, 20);  // below the ramp: any clamping would show
    drawSegmentH(RAMP_ADD, 0.1f, 0.5f, 0.5f);
    // The pixel calls take the colour last, whereas drawSegmentH and drawSegmentV take it first.
    drawSegmentVPixels(10, 10, 20, RAMP_ADD);
    EXPECT_EQ(countNot(20), 0);
}

TEST_F(FontFrame, HorizontalSegmentsClipAtTheFrameEdges) {
    struct Case {
        float x0, x1, y;
        int32_t row, first, last;  // first < 0: nothing drawn
    };
    // Positions are fractions of the frame, cut down to whole pixels: 0.25 x 512 = 128, 0.9 x 512
    // = 460.8 gives 460, and 0.5 x 384 = 192. Both end columns are drawn, so 128 to 256 is 129
    // pixels.
    const Case cases[] = {
        {0.5f, 0.25f, 0.5f, 192, 128, 256},   // ends swapped
        {0.9f, 1.5f, 0.5f, 192, 460, 511},    // stops at the last column
        {-0.5f, 0.01f, 0.5f, 192, 0, 5},
        {0.1f, 0.2f, 1.0f, 0, -1, -1},        // the bottom edge is outside
        {0.1f, 0.2f, -0.01f, 0, -1, -1},
        {1.01f, 1.5f, 0.5f, 0, -1, -1},
        {0.0f, 1.0f, 0.99999994f, 383, 0, 511},
    };
    for (const Case& c : cases) {
        useTestFrame(512, 384, 0);
        drawSegmentH(1, c.x0, c.x1, c.y);
        if (c.first < 0) {
            EXPECT_EQ(countNot(0), 0) << c.x0 << " " << c.y;
            continue;
        }
        EXPECT_EQ(countNot(0), c.last - c.first + 1) << c.x0;
        EXPECT_EQ(pixel(c.first, c.row), 1) << c.x0;
        EXPECT_EQ(pixel(c.last, c.row), 1) << c.x0;
        EXPECT_TRUE(untouchedBeyondFrame(0));
    }
}

TEST_F(FontFrame, VerticalSegmentsClipAtTheFrameEdges) {
    useTestFrame(512, 384, 0);
    // The rows run from 0.9 x 384 = 345.6, cut to 345, down to the last row 383, which makes 39
    // pixels.
    drawSegmentV(1, 1.0f, 0.9f, 1.2f);  // the right edge itself lands in the last column
    EXPECT_EQ(pixel(511, 345), 1);
    EXPECT_EQ(pixel(511, 383), 1);
    EXPECT_EQ(countNot(0), 383 - 345 + 1);
    useTestFrame(512, 384, 0);
    // Each of these six calls lies wholly outside the frame, beyond one of its four sides.
    drawSegmentV(1, 1.01f, 0.1f, 0.2f);
    drawSegmentV(1, 0.5f, 1.2f, 1.1f);
    drawSegmentVPixels(-1, 0, 10, 1);
    drawSegmentVPixels(513, 0, 10, 1);
    drawSegmentHPixels(-10, -1, 5, 1);
    drawSegmentHPixels(0, 10, 384, 1);
    EXPECT_EQ(countNot(0), 0);
    // Rows 380 to 383 are the only ones inside, hence four pixels.
    drawSegmentVPixels(512, 380, 400, 1);  // column just outside is drawn in the last one
    EXPECT_EQ(countNot(0), 4);
    EXPECT_EQ(pixel(511, 383), 1);
    EXPECT_TRUE(untouchedBeyondFrame(0));
}

TEST_F(FontFrame, PixelCellLightsTheBottomRowAndDimsTheRest) {
    useTestFrame(512, 384, 0);
    // Bit 0 is the bottom bar. Its corners are shared with unlit uprights and must still come out
    // lit.
    const SegmentGlyph text[] = {0x01, 0};
    drawTextPixels(255, text, 10.0f / 512.0f, 20.0f / 384.0f);
    // The 5 x 5 cell at (10, 20): the frame of the eight segments.
    const char* expected[5] = {
        "ddddd",
        "d.d.d",
        "ddddd",
        "d.d.d",
        "LLLLL",
    };
    for (int32_t r = 0; r < 5; r++)
        for (int32_t c = 0; c < 5; c++) {
            int32_t want = expected[r][c] == 'L' ? 159 : (expected[r][c] == 'd' ? 103 : 0);
            EXPECT_EQ(pixel(10 + c, 20 + r), want) << "cell pixel " << c << "," << r;
        }
    // The cell's rows hold 5, 3, 5, 3 and 5 drawn pixels, 21 in all.
    EXPECT_EQ(countNot(0), 21);
}

TEST_F(FontFrame, PixelCellsFollowSixPixelsApart) {
    useTestFrame(512, 384, 120);
    // Bit 2 is the top bar. The cells cover columns 100 to 104 and 106 to 110.
    const SegmentGlyph text[] = {0x04, 0x04, 0};
    drawTextPixels(HUD_COLOUR, text, 100.0f / 512.0f, 0.5f);
    EXPECT_EQ(pixel(101, 192), 183);  // lit top bar of the first cell
    EXPECT_EQ(pixel(107, 192), 183);  // and of the second
    EXPECT_EQ(pixel(105, 192), 120);  // the gap between them
    EXPECT_EQ(pixel(107, 194), 127);  // unlit middle bar
    // The lit top bar and the unlit left upright both cross this pixel: 120 + 63 + 7 = 190.
    EXPECT_EQ(pixel(106, 192), 190);  // a corner gets both additions
}

TEST_F(FontFrame, NothingIsWrittenWithoutABitmap) {
    useTestFrame(512, 384, 7);
    // Every drawing call must check for a null bitmap itself. The count reads testPixels directly,
    // so it would show writes that went there anyway.
    frameBuffer.pixels = nullptr;
    const SegmentGlyph text[] = {0x7D, 0xFF, 0x80, 0};
    drawText(255, text, 0.1f, 0.1f, 0.1f);
    drawTextPixels(511, text, 0.1f, 0.1f);
    drawSegmentH(255, 0.0f, 1.0f, 0.5f);
    drawSegmentV(255, 0.5f, 0.0f, 1.0f);
    drawSegmentHPixels(0, 100, 10, 255);
    drawSegmentVPixels(10, 0, 100, 255);
    frameBuffer.pixels = testPixels;
    EXPECT_EQ(countNot(7), 0);
}

TEST_F(FontFrame, TextHangingOffEverySideStaysInsideTheFrame) {
    const int32_t sizes[][2] = {{320, 300}, {512, 384}, {1024, 768}, {320, 768}, {1024, 300}};
    SegmentGlyph longText[80];
    for (int32_t k = 0; k < 79; k++) longText[k] = GLYPH_BLANK;
    longText[79] = 0;
    // The places at 1e9 give pixel positions too large for an int32_t, and a size of 3 makes each
    // cell larger than the frame.
    const float places[][3] = {{-0.2f, -0.05f, 0.1f}, {0.9f, 0.95f, 0.1f}, {-1e9f, 0.5f, 0.2f},
                               {0.5f, 1e9f, 0.2f},    {0.0f, 0.0f, 3.0f},  {0.98f, 0.99f, 0.02f}};
    for (const auto& s : sizes) {
        useTestFrame(s[0], s[1], 120);
        for (const auto& p : places) {
            drawText(255, longText, p[0], p[1], p[2]);
            drawText(511, longText, p[0], p[1], p[2]);
            drawTextPixels(255, longText, p[0], p[1]);
            drawTextPixels(511, longText, p[0], p[1]);
        }
        EXPECT_TRUE(untouchedBeyondFrame(120)) << s[0] << "x" << s[1];
        // Even blank cells draw unlit segments, so something must show; otherwise the check above
        // could pass with nothing drawn.
        EXPECT_GT(countNot(120), 0);
    }
}

}  // namespace
