// The heads-up display: lines, radar markers and their fading, edge darkening, score and life cells.
#include "hud/hud.h"

#include <gtest/gtest.h>

#include "hud/status.h"
#include "hud_support.h"
#include "net/peer.h"
#include "render/camera.h"
#include "shell/clock.h"
#include "sim/modes.h"
#include "core/world.h"

using namespace hudtest;

namespace {

// Draws parts of the display, or all of it through drawHud, into the test frame and reads the
// pixels back. The picture depends on globals: world, viewerTransform, peerLink and ticksDue. The
// fixture saves them, resets the world and puts the viewer at the origin, after which a test
// changes what it needs, calls useTestFrame and draws. Since rows can have different backgrounds,
// checks after drawHud compare with column 0 of the same row, which the display leaves free.
// Markers fade with distance from ship 0, so many expected values are a background plus a share of
// 63.
class HudFrame : public GameStateFixture {
protected:
    void SetUp() override {
        // The base class saves the globals and so has to run before resetWorld changes them.
        GameStateFixture::SetUp();
        resetWorld();
        peerLink.active = false;
        ticksDue = 0;  // rocks show without spin
        placeViewer(0.0f, 0.0f);
        world.ships[1].x = 4096.0f;  // off the radar unless a test moves it
        world.ships[1].z = 4096.0f;
    }
    // Ship 0 and the eye at (x, z), heading 0 (looking along +z).
    static void placeViewer(float x, float z) {
        world.ships[0].x = x;
        world.ships[0].z = z;
        // The eye moves together with the ship, and the unit matrix is heading 0.
        viewerTransform = {{x, static_cast<float>(CAMERA_HEIGHT), z}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    static void placeRock(int32_t slot, int32_t x, int32_t z, int32_t size) {
        world.rocks[slot] = {x, z, size};
        // Slots come in groups of four, so 32 groups bring slots 0 to 127 into play.
        world.rockGroupCount = 32;
    }
};

// Bounding box and values of the pixels that differ from the fill.
struct Changes {
    // The box starts inside out, so the first changed pixel sets all four sides. With no change,
    // count is 0 and the box means nothing.
    int32_t count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    // 256 is above any pixel value, so it stays only when nothing changed.
    int32_t least = 256;  // smallest changed value
    int32_t countAt(uint8_t value) const { return histogram[value]; }
    int32_t histogram[256] = {};
};

Changes changesFrom(uint8_t fill) {
    Changes c;
    for (int32_t y = 0; y < frameBuffer.height; y++)
        for (int32_t x = 0; x < frameBuffer.width; x++) {
            uint8_t v = pixel(x, y);
            if (v == fill) continue;
            c.count++;
            c.histogram[v]++;
            if (v < c.least) c.least = v;
            if (x < c.x0) c.x0 = x;
            if (x > c.x1) c.x1 = x;
            if (y < c.y0) c.y0 = y;
            if (y > c.y1) c.y1 = y;
        }
    return c;
}

TEST_F(HudFrame, LinesPlotOnePixelPerStepAndNeedBothEndsInside) {
    struct Case {
        int32_t x0, y0, x1, y1;
        int32_t pixels;
    };
    // A line has one pixel per step of its longer side plus the first: 10,10 to 20,12 gives 10 + 1
    // = 11. A line of no length draws nothing, and one with an end outside, such as x = 512 or y =
    // -1, is dropped whole instead of being clipped.
    const Case cases[] = {
        {10, 10, 20, 12, 11},  {20, 12, 10, 10, 11},  {5, 5, 5, 5, 0},     {0, 0, 512, 0, 0},
        {100, 3, 102, 20, 18}, {0, 0, 0, 383, 384},   {0, -1, 10, 5, 0},   {511, 383, 0, 0, 512},
        {3, 3, 3, 384, 0},     {30, 30, 10, 20, 21},
    };
    for (const Case& c : cases) {
        useTestFrame(512, 384, 0);
        drawLine2D(c.x0, c.y0, c.x1, c.y1, 1);
        EXPECT_EQ(countNot(0), c.pixels) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        if (c.pixels > 0) {
            EXPECT_EQ(changesFrom(0).least, 1);
        }
    }
    useTestFrame(512, 384, 0);
    drawLine2D(10, 10, 20, 12, 1);
    EXPECT_EQ(pixel(10, 10), 1);
    // Six steps along, y is 10 + 6 x 2 / 10 = 11.2, cut to 11.
    EXPECT_EQ(pixel(16, 11), 1);
}

TEST_F(HudFrame, LineColourAddsOrBrightensWithinTheRamp) {
    useTestFrame(512, 384, 250);
    drawLine2D(0, 0, 9, 0, 10);  // stored colours are added, wrapping
    EXPECT_EQ(pixel(5, 0), 4);
    useTestFrame(512, 384, 50);
    drawLine2D(0, 0, 9, 0, RAMP_ADD + 200);  // clamped to 96, then 200 AND 127 added
    EXPECT_EQ(pixel(5, 0), 96 + 72);
}

TEST_F(HudFrame, RockMarkersShowInsideTheRadarAndFadeAtItsEdge) {
    // Exactly at the range: not shown.
    useTestFrame(512, 384, 120);
    // The radar's range is 4096, half the field, and the limit itself is already outside.
    placeRock(0, 0, 4096, 4);
    drawRadarRock(0);
    EXPECT_EQ(countNot(120), 0);

    // Half the range ahead: centred at (0.5, 1/6 - 1/12), full brightness.
    useTestFrame(512, 384, 120);
    placeRock(0, 0, 2048, 4);
    drawRadarRock(0);
    Changes c = changesFrom(120);
    EXPECT_EQ(c.least, 120 + 63);
    EXPECT_GT(c.countAt(120 + 63), 30);
    EXPECT_GE(c.x0, 245);
    EXPECT_LE(c.x1, 266);
    EXPECT_GE(c.y0, 28);
    EXPECT_LE(c.y1, 40);
    EXPECT_NE(pixel(256, 40), 120);  // the tip points down the screen
    EXPECT_NE(pixel(256, 30), 120);  // the apex, a little further out than the centre

    // The same spot across the wrapping edge gives the same picture.
    uint8_t first[512 * 64];
    // The first 64 rows are enough, as the marker was just found to end by row 40.
    std::memcpy(first, testPixels, sizeof first);
    useTestFrame(512, 384, 120);
    placeViewer(0.0f, 3000.0f);
    // 3000 + 2048 = 5048 lies past the field's edge at 4096, and 5048 - 8192 = -3144, so the rock
    // is again 2048 ahead.
    placeRock(0, 0, -3144, 4);
    drawRadarRock(0);
    EXPECT_EQ(std::memcmp(first, testPixels, sizeof first), 0);

    // r^2 = 0.9 (to the right): brightness trunc(0.4 x 63) = 25.
    useTestFrame(512, 384, 120);
    placeViewer(0.0f, 0.0f);
    placeRock(0, 3886, 0, 2);
    drawRadarRock(0);
    c = changesFrom(120);
    EXPECT_EQ(c.least, 120 + 25);
    EXPECT_GT(c.countAt(120 + 25), 10);
    // The radar reaches 512 / 6, about 85 columns, to each side, so a rock at 3886 sits near
    // column 256 + 81 = 337.
    EXPECT_GT(c.x0, 320);
}

TEST_F(HudFrame, OpponentLabelFadesTowardsTheRadarEdge) {
    struct Case {
        float ahead;
        int32_t lit, unlit;  // -1: none of that value
    };
    // At 3886 the lit value is 120 + 25 = 145, and at that low brightness unlit segments are not
    // drawn at all, hence -1. At 4096 the label is gone.
    const Case cases[] = {{2048.0f, 183, 127}, {3886.0f, 145, -1}, {4096.0f, -1, -1}};
    for (const Case& k : cases) {
        useTestFrame(512, 384, 120);
        drawRadarMarker(OPPONENT_LABEL, 0.0f, k.ahead);
        Changes c = changesFrom(120);
        if (k.lit < 0) {
            EXPECT_EQ(c.count, 0);
            continue;
        }
        EXPECT_GT(c.countAt(k.lit), 10) << k.ahead;
        if (k.unlit > 0) {
            EXPECT_GT(c.countAt(k.unlit), 5) << k.ahead;
        }
        // The smallest changed value is the unlit one where there is one, so no pixel may be
        // fainter than the expected values.
        EXPECT_EQ(c.least, k.unlit > 0 ? k.unlit : k.lit) << k.ahead;
        // Centred on its spot: three cells of 6 pixels around column 256.
        EXPECT_GE(c.x0, 256 - 9);
        EXPECT_LE(c.x1, 256 + 9);
    }
}

TEST_F(HudFrame, BulletOnTheShipIsAFullDotAtTheRadarCentre) {
    useTestFrame(512, 384, 120);
    world.bullets[3] = {0.0f, 0.0f, 1.0f, 1.0f, 10};
    drawHud();
    EXPECT_EQ(pixel(256, 64), clampRamp(pixel(0, 64)) + 63);
    useTestFrame(512, 384, 120);
    world.bullets[3] = {0.0f, 4096.0f, 1.0f, 1.0f, 10};  // at the range: no dot
    drawHud();
    // A dot at the full range ahead would fall on row 64 - 64 = 0.
    EXPECT_EQ(pixel(256, 0), pixel(0, 0));
    world.bullets[3].life = 0;
}

// Only the matrix is turned; the ship and the eye stay at the origin.
TEST_F(HudFrame, RadarTurnsWithTheHeading) {
    // A quarter turn: the nose points along world -x, the right side along +z.
    viewerTransform.m[0] = 0.0f;
    viewerTransform.m[2] = -1.0f;
    viewerTransform.m[6] = 1.0f;
    viewerTransform.m[8] = 0.0f;
    useTestFrame(512, 384, 120);
    world.bullets[0] = {-2048.0f, 0.0f, 0.0f, 0.0f, 10};  // half the range ahead
    world.bullets[1] = {0.0f, 2048.0f, 0.0f, 0.0f, 10};   // half the range to the right
    drawHud();
    // Half the range is 32 rows up from the centre at row 64, or 42 columns to the right of column
    // 256. A dot's brightness here is 1 - r^2 of the full 63: 0.75 x 63 = 47.25, cut to 47.
    EXPECT_EQ(pixel(256, 32), clampRamp(pixel(0, 32)) + 47);
    EXPECT_EQ(pixel(298, 64), clampRamp(pixel(0, 64)) + 47);
}

TEST_F(HudFrame, EdgesDarkenTheTopThirdAndTheBottomSixteenth) {
    useTestFrame(512, 384, 120);
    darkenScreenEdges();
    // Row and amount taken away. The top band covers 384 / 3 = 128 rows and loses 48 x (128 - row)
    // / 128, cut down: row 125 gives 1.125, so 1. The bottom band starts at row 384 - 24 = 360 and
    // darkens downwards.
    const int32_t rows[][2] = {{0, 48},  {1, 47},   {64, 24},  {125, 1},  {127, 0},
                               {128, 0}, {359, 0},  {360, 0},  {372, 7},  {383, 15}};
    for (const auto& r : rows) {
        for (int32_t x : {0, 1, 255, 508, 511}) EXPECT_EQ(pixel(x, r[0]), 120 - r[1]) << "row " << r[0];
    }
    EXPECT_TRUE(untouchedBeyondFrame(120));
}

// The life cells and score of one side, read back from the frame.
void expectSide(float centreX, uint32_t value, int32_t litLives) {
    SegmentGlyph digits[11];
    formatNumber(digits, 10, value);
    for (int32_t k = 0; k < 10; k++) {
        // Ten cells 0.03 wide are centred on centreX, with the digits in the row below the life
        // cells.
        EXPECT_EQ(readRampGlyph(centreX - 10 * 0.03f / 2.0f, 0.055f, 0.03f, k), digits[k]) << "digit " << k;
        // Cells past the number of lives must read as blank, so a cell too many fails as well as
        // one too few.
        EXPECT_EQ(readRampGlyph(centreX - 10 * 0.03f / 2.0f, 0.015f, 0.03f, k), k < litLives ? LIFE_GLYPH : GLYPH_BLANK)
            << "life cell " << k;
    }
}

// True when the rectangle holds only its rows' background.
bool blankArea(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    // This relies on column 0 being left undrawn, so it stands for the row's background.
    for (int32_t y = y0; y <= y1; y++)
        for (int32_t x = x0; x <= x1; x++)
            if (pixel(x, y) != pixel(0, y)) return false;
    return true;
}

TEST_F(HudFrame, ScoreAndLifeCellsFollowTheMode) {
    struct Case {
        int32_t mode;
        uint32_t score, highScore, lives;
        uint32_t shownValue;
        int32_t litCells;
    };
    // Only MODE_PLAYING shows the score and the lives; the title and game over modes show the high
    // score with no life lit. There are ten life cells, so 12 lives light 10.
    const Case cases[] = {
        {MODE_PLAYING, 1234, 50000, 3, 1234, 3},
        {MODE_PLAYING, 987654321, 0, 12, 987654321, 10},
        {MODE_PLAYING, 0, 0, 0, 0, 0},
        {MODE_TITLE, 5, 98765, 3, 98765, 0},
        {MODE_GAME_OVER, 5, 4294967295u, 2, 4294967295u, 0},
    };
    for (const Case& c : cases) {
        useTestFrame(512, 384, 120);
        world.gameMode = c.mode;
        world.score[0] = c.score;
        world.highScore = c.highScore;
        world.lives[0] = c.lives;
        drawHud();
        expectSide(0.2f, c.shownValue, c.litCells);
        // The peer's cells would lie around 0.8 x 512 = 409, within this rectangle.
        EXPECT_TRUE(blankArea(300, 511, 5, 32)) << "peer side drawn in single play";
    }
}

TEST_F(HudFrame, NetworkPlayShowsThePeerUnlessItIsIdle) {
    struct Case {
        uint32_t lives;
        int32_t litCells;
    };
    // The PEER_IDLE bit shares the word with the number of lives. When it is set no cell is lit,
    // even with 3 lives, but the score still shows.
    const Case cases[] = {{2, 2}, {PEER_IDLE | 3, 0}, {40, 10}};
    for (const Case& c : cases) {
        useTestFrame(512, 384, 120);
        peerLink.active = true;
        world.gameMode = MODE_PLAYING;
        world.lives[0] = 1;
        world.score[1] = 4242;
        world.lives[1] = c.lives;
        drawHud();
        expectSide(0.8f, 4242, c.litCells);
        // The reset left the score of ship 0 at 0, and it has one life.
        expectSide(0.2f, 0, 1);
    }
}

TEST_F(HudFrame, TitleAndMarkLabelsSitAtTheTop) {
    useTestFrame(512, 384, 120);
    drawHud();
    for (int32_t k = 0; k < 3; k++) EXPECT_EQ(readRampGlyph(0.5f - 3.0f * 0.03f / 2.0f, 0.015f, 0.03f, k), TITLE_LABEL[k]);
    // The mark is half the title's size and begins where the title ends: 0.5 + 0.045 = 0.56 -
    // 0.015 = 0.545.
    for (int32_t k = 0; k < 2; k++) EXPECT_EQ(readRampGlyph(0.56f - 2.0f * 0.015f / 2.0f, 0.0075f, 0.015f, k), MARK_LABEL[k]);
}

// A busy display: everything the HUD can show at once.
void fillBusyWorld() {
    world.gameMode = MODE_PLAYING;
    world.score[0] = 4294967295u;
    world.score[1] = 123456;
    world.lives[0] = 127;
    world.lives[1] = 5;
    peerLink.active = true;
    for (int32_t i = 0; i < MAX_BULLETS; i++) {
        // The angle is an eighth of pi, so 16 bullets make a full ring. At 4090 they are just
        // inside the range of 4096, where a dot comes closest to the radar's rim.
        double a = i * 0.3926991;
        world.bullets[i] = {static_cast<float>(4090.0 * worldCos(a)), static_cast<float>(4090.0 * worldSin(a)), 0.0f,
                            0.0f, 5};
    }
    world.rockGroupCount = 31;
    for (int32_t i = 0; i < 124; i++) {
        // The remainder keeps positions from -4096 to 4095, inside the field. All 31 x 4 = 124
        // slots are filled, and all three sizes occur.
        world.rocks[i] = {(i * 733) % 8192 - 4096, (i * 1291) % 8192 - 4096, i % 4 == 0 ? 4 : (i % 2 ? 2 : 1)};
    }
    world.ships[1].x = 4000.0f;
    world.ships[1].z = 600.0f;
}

TEST_F(HudFrame, StaysInsideTheFrameAtEverySize) {
    const int32_t sizes[][2] = {{320, 300}, {512, 384}, {1024, 768}, {320, 768}, {1024, 300}};
    fillBusyWorld();
    for (const auto& s : sizes) {
        // The ship also stands at both ends of the field, so distances to the rocks and bullets
        // have to wrap.
        for (float ship0 : {0.0f, 4095.0f, -4096.0f}) {
            useTestFrame(s[0], s[1], 3);
            placeViewer(ship0, ship0);
            drawHud();
            drawText(255, STATUS_WAITING, 0.5f - 15 * 0.02f * 0.5f, 0.97f, 0.02f);
            EXPECT_TRUE(untouchedBeyondFrame(3)) << s[0] << "x" << s[1];
            // Makes sure the display was really drawn, since an empty frame would pass the check
            // above.
            EXPECT_GT(countNot(3), 1000);
        }
    }
    useTestFrame(512, 384, 3);
    frameBuffer.pixels = nullptr;
    drawHud();
    darkenScreenEdges();
    drawRadarRock(0);
    drawRadarMarker(OPPONENT_LABEL, 0.0f, 100.0f);
    drawLine2D(0, 0, 100, 100, 255);
    frameBuffer.pixels = testPixels;
    EXPECT_EQ(countNot(3), 0);
    // The bitmap is back by now, so a marker drawn for a slot outside the table would show in the
    // count.
    drawRadarRock(-1);
    drawRadarRock(MAX_ROCKS);
    EXPECT_EQ(countNot(3), 0);
}

}  // namespace
