// The fullscreen shape, letterbox and nearest-pixel scaler.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/scale.h"

namespace {

// Follows a picture to a fullscreen display in three steps: choosing a frame size with the
// screen's proportions, placing that frame centred on the screen, and copying its pixels scaled
// into that rectangle. The first two steps are checked against worked sizes. The scaler is checked
// pixel by pixel against a formula computed here, using the rectangle the letterbox step returns.
TEST(FullscreenShape, TheScreensShapeWithinTheFrameLimits) {
    struct Case { int32_t screenW, screenH, w, h; } cases[] = {
        {1920, 1080, 1024, 576}, {1920, 1200, 1024, 640}, {1280, 1024, 960, 768}, {3840, 2160, 1024, 576},
        {1024, 768, 1024, 768},  {800, 600, 800, 600},    {2560, 1080, 1024, 432}, {768, 1024, 576, 768},
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        // The tighter limit decides: 1280x1024 is held by the height, so its width becomes 1280 *
        // 768 / 1024 = 960. A screen within both limits, such as 800x600, keeps its size.
        fitFrameToScreen(c.screenW, c.screenH, 1024, 768, &w, &h);
        EXPECT_EQ(w, c.w) << c.screenW << "x" << c.screenH;
        EXPECT_EQ(h, c.h) << c.screenW << "x" << c.screenH;
    }
}

// For 1024x768 on 1920x1080 the height decides: the width is 1080 * 1024 / 768 = 1440, and half of
// the 480 left over gives x = 240. A frame without width must give an empty rectangle, not a
// division by zero.
TEST(FullscreenShape, LetterboxKeepsTheShapeCentred) {
    struct Case { int32_t w, h, screenW, screenH; ScaledRect rect; } cases[] = {
        {1024, 576, 1920, 1080, {0, 0, 1920, 1080}},
        {1024, 768, 1920, 1080, {240, 0, 1440, 1080}},   // bars left and right
        {1024, 576, 1920, 1200, {0, 60, 1920, 1080}},    // bars above and below
        {0, 576, 1920, 1080, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ScaledRect r = letterbox(c.w, c.h, c.screenW, c.screenH);
        EXPECT_EQ(r.x, c.rect.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.rect.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.rect.width) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.rect.height) << c.w << "x" << c.h;
    }
}

// Every screen pixel is the lookup of the source pixel under its centre, and
// black outside the rectangle; rows are not shared between source rows.
TEST(FullscreenScaler, EachScreenPixelShowsTheSourcePixelUnderItsCentre) {
    // The sizes cover whole and fractional enlargement, shrinking, an unchanged size and bars.
    struct Case { int32_t w, h, screenW, screenH; } cases[] = {
        {4, 3, 8, 6}, {4, 3, 7, 5}, {5, 3, 16, 9}, {6, 4, 9, 6}, {3, 2, 2, 2}, {7, 3, 7, 3}, {8, 2, 8, 5},
    };
    uint32_t lookup[256];
    for (int32_t i = 0; i < 256; i++) lookup[i] = 0x1000u + static_cast<uint32_t>(i);
    // Lies outside the lookup values 0x1000 to 0x10FF, so a bar cannot pass for a picture pixel.
    const uint32_t black = 0xDEAD;
    for (const Case& c : cases) {
        std::vector<uint8_t> source(static_cast<size_t>(c.w * c.h));
        // The largest source has 24 pixels, so values run up to 23 * 7 + 1 = 162 without wrapping,
        // and no two pixels of a source are alike.
        for (size_t i = 0; i < source.size(); i++) source[i] = static_cast<uint8_t>(i * 7 + 1);
        // Zero is neither black nor a lookup value, so a pixel the scaler leaves unwritten fails
        // the comparison.
        std::vector<uint32_t> screen(static_cast<size_t>(c.screenW * c.screenH), 0);
        ScaledRect rect = letterbox(c.w, c.h, c.screenW, c.screenH);
        scaleFrame32(source.data(), c.w, c.h, c.w, lookup, black, screen.data(), c.screenW, c.screenH, c.screenW * 4,
                     rect);
        for (int32_t y = 0; y < c.screenH; y++) {
            for (int32_t x = 0; x < c.screenW; x++) {
                bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
                uint32_t expected = black;
                if (inside) {
                    // The pixel's centre is at x + 1/2; doubling both sides keeps this in whole
                    // numbers. From 4 to 8 columns, x = 3 gives 7 * 4 / 16 = 1 and x = 4 gives 9 *
                    // 4 / 16 = 2.
                    int32_t sx = (2 * (x - rect.x) + 1) * c.w / (2 * rect.width);
                    int32_t sy = (2 * (y - rect.y) + 1) * c.h / (2 * rect.height);
                    expected = lookup[source[static_cast<size_t>(sy * c.w + sx)]];
                }
                ASSERT_EQ(screen[static_cast<size_t>(y * c.screenW + x)], expected)
                    << c.w << "x" << c.h << " to " << c.screenW << "x" << c.screenH << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
