// Title pictures added over the frame: fade levels, wrapping, clipping.
#include <gtest/gtest.h>

#include <cstring>

#include "content/title.h"
#include "render/framebuffer.h"

namespace {
// Checks that drawing a title picture adds texel minus level to the frame's 8-bit pixels, wrapping
// past 255, and clips the 256 x 256 square to the frame. The fixture points the global frame
// buffer into its own storage, with filler bytes on both sides, and puts the old one back
// afterwards. A test sets up a frame, draws, then compares the pixels, and where clipping matters
// the filler too.
constexpr int32_t GUARD = 4096;

class TitleImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = frameBuffer;
        std::memset(storage, 0xA5, sizeof storage);
        std::memset(picture, 0, sizeof picture);
    }
    void TearDown() override { frameBuffer = saved; }
    // The pitch equals the width, so pixel (x, y) is at y * width + x. The frame may hold at most
    // 1024 x 768 pixels, or the fill would run over the rear guard.
    void useFrame(int32_t width, int32_t height, uint8_t fill) {
        frameBuffer.pixels = storage + GUARD;
        frameBuffer.width = width;
        frameBuffer.height = height;
        frameBuffer.pitch = width;
        std::memset(frameBuffer.pixels, fill, static_cast<size_t>(width) * height);
    }
    // Everything behind the frame is checked, not just the last GUARD bytes: for 160 x 100 the
    // scan resumes at 4096 + 16000. A write past a row's end lands in the next row instead, which
    // only the pixel comparisons can catch.
    bool guardsIntact(int32_t width, int32_t height) const {
        for (int32_t i = 0; i < GUARD; i++) {
            if (storage[i] != 0xA5) return false;
        }
        for (size_t i = GUARD + static_cast<size_t>(width) * height; i < sizeof storage; i++) {
            if (storage[i] != 0xA5) return false;
        }
        return true;
    }
    FrameBuffer saved{};
    uint8_t storage[GUARD + 1024 * 768 + GUARD];
    uint8_t picture[65536];
};
}  // namespace

TEST_F(TitleImageTest, TexelMinusLevelIsAddedWhenAtOrAboveLevel) {
    // Texel 63 at level 8 adds 55, so 250 becomes 305 and wraps to 49. A texel equal to the level
    // adds 0. A negative level leaves the pixel alone, though 63 is above -1.
    struct Case { uint8_t texel; int32_t level; uint8_t before, after; } cases[] = {
        {63, 64, 100, 100}, {63, 8, 100, 155}, {7, 8, 100, 100}, {20, 20, 100, 100}, {20, 19, 100, 101},
        {63, 8, 150, 205},  {63, 8, 250, 49},  {2, 0, 100, 101},  {0, 0, 100, 100},  {63, -1, 100, 100}};
    for (const Case& c : cases) {
        useFrame(256, 256, c.before);
        picture[0] = c.texel;
        drawTitleImage(picture, 0, 0, c.level);
        EXPECT_EQ(frameBuffer.pixels[0], c.after) << int(c.texel) << " " << c.level;
        EXPECT_EQ(frameBuffer.pixels[1], c.before);
    }
}

TEST_F(TitleImageTest, OnlyThePictureSquareIsTouched) {
    useFrame(512, 384, 100);
    std::memset(picture, 63, sizeof picture);
    drawTitleImage(picture, 128, 64, 8);
    for (int32_t y = 0; y < 384; y++) {
        for (int32_t x = 0; x < 512; x++) {
            bool inside = x >= 128 && x < 384 && y >= 64 && y < 320;
            ASSERT_EQ(frameBuffer.pixels[y * 512 + x], inside ? 155 : 100) << x << " " << y;
        }
    }
}

TEST_F(TitleImageTest, SmallViewShowsTheClippedMiddle) {
    // A 160 x 100 view: the centred destination is (-48, -78).
    useFrame(160, 100, 0);
    // Texels run from 8 to 39, so level 8 leaves (r + c) & 31 on the zeroed frame. Pixel (0, 0)
    // shows row 78, column 48: 126 & 31 = 30.
    for (int32_t r = 0; r < 256; r++) {
        for (int32_t c = 0; c < 256; c++) picture[r * 256 + c] = static_cast<uint8_t>(8 + ((r + c) & 31));
    }
    drawTitleImage(picture, (160 - 256) >> 1, (100 - 256) >> 1, 8);
    EXPECT_TRUE(guardsIntact(160, 100));
    for (int32_t y = 0; y < 100; y++) {
        for (int32_t x = 0; x < 160; x++) {
            ASSERT_EQ(frameBuffer.pixels[y * 160 + x], ((y + 78) + (x + 48)) & 31) << x << " " << y;
        }
    }
}

TEST_F(TitleImageTest, PictureWhollyOutsideTheFrameDrawsNothing) {
    useFrame(64, 64, 7);
    std::memset(picture, 63, sizeof picture);
    // The first four positions miss the frame by a single row or column: at column -256 the
    // picture's last column falls on -1.
    struct Case { int32_t column, row; } cases[] = {{64, 0}, {0, 64}, {-256, 0}, {0, -256}, {-100000, 100000}};
    for (const Case& c : cases) drawTitleImage(picture, c.column, c.row, 8);
    EXPECT_TRUE(guardsIntact(64, 64));
    for (int32_t i = 0; i < 64 * 64; i++) ASSERT_EQ(frameBuffer.pixels[i], 7);
}

// Every texel value under every pixel value, through clipped rows whose ends
// are not aligned to any group of pixels, against the rule pixel by pixel.
TEST_F(TitleImageTest, EveryTexelAndPixelPairFollowsTheRuleAcrossClippedRows) {
    for (int32_t r = 0; r < 256; r++) {
        // 13 is odd, so the 256 columns of a row take each byte value once.
        for (int32_t c = 0; c < 256; c++) picture[r * 256 + c] = static_cast<uint8_t>(r * 7 + c * 13);
    }
    struct Case { int32_t width, height, column, row, level; } cases[] = {
        {288, 300, -3, 5, 8}, {320, 270, 41, -9, 1}, {256, 256, 0, 0, 37}, {96, 64, -77, -100, 200},
        {288, 280, 17, 3, 255}, {288, 280, 17, 3, 64}};
    for (const Case& k : cases) {
        // Frames differ in size, and pixels left by a larger one would lie behind a smaller one
        // and fail the guard check.
        std::memset(storage, 0xA5, sizeof storage);
        useFrame(k.width, k.height, 0);
        for (int32_t i = 0; i < k.width * k.height; i++) frameBuffer.pixels[i] = static_cast<uint8_t>(i * 3 + i / 7);
        drawTitleImage(picture, k.column, k.row, k.level);
        EXPECT_TRUE(guardsIntact(k.width, k.height));
        for (int32_t y = 0; y < k.height; y++) {
            for (int32_t x = 0; x < k.width; x++) {
                int32_t i = y * k.width + x;
                uint8_t before = static_cast<uint8_t>(i * 3 + i / 7);
                int32_t r = y - k.row, c = x - k.column;
                // Outside the picture s is -1, below each level used here, so the pixel is
                // expected unchanged.
                int32_t s = r >= 0 && r < 256 && c >= 0 && c < 256 ? picture[r * 256 + c] : -1;
                uint8_t expected = s >= k.level ? static_cast<uint8_t>(before + (s - k.level)) : before;
                ASSERT_EQ(frameBuffer.pixels[i], expected) << x << " " << y << " level " << k.level;
            }
        }
    }
}
