// The frame buffer's size rule, the palette bands and the fade steps.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless.h"
#include "tests/support/test_window.h"
#include "render/framebuffer.h"

namespace {

// Byte 0 stands for the whole entry, which holds only while the palette is grey.
// NormalBrightnessBands compares bytes 0 and 2 of one entry to back this up.
uint8_t grey(int32_t i) { return colourTable[i][0]; }
}  // namespace

TEST(FrameBufferResize, WidthRoundsUpTo32AndCentres) {
    ensureTestWindow();
    // The offset is half of client minus width, rounded down rather than towards zero: 501 gives
    // (501 - 512) / 2 = -5.5, so -6, and 513 gives -15.5, so -16. The odd client widths are there
    // to catch a plain integer division, which would give -5 and -15.
    struct Case { int32_t client, width, offset; } cases[] = {
        {512, 512, 0}, {500, 512, -6}, {501, 512, -6}, {513, 544, -16}, {300, 320, -10}, {1001, 1024, -12}};
    for (const Case& c : cases) {
        headlessSetClientSize(c.client, 300);
        resizeFrameBuffer();
        EXPECT_EQ(frameBuffer.width, c.width) << c.client;
        EXPECT_EQ(frameBuffer.pitch, c.width) << c.client;
        EXPECT_EQ(frameBuffer.blitOffsetX, c.offset) << c.client;
        EXPECT_EQ(frameBuffer.height, 300);
        EXPECT_EQ(frameBuffer.halfWidth, c.width * 0.5f);
        EXPECT_NE(frameBuffer.pixels, nullptr);
    }
}

TEST(FrameBufferResize, OversizedOrEmptyClientNeverOutgrowsStorage) {
    ensureTestWindow();
    headlessSetClientSize(1600, 1200);
    resizeFrameBuffer();
    EXPECT_EQ(frameBuffer.width, MAX_VIEW_WIDTH);
    EXPECT_EQ(frameBuffer.height, MAX_VIEW_HEIGHT);
    headlessSetClientSize(0, 0);
    resizeFrameBuffer();  // minimised: the previous bitmap stays
    EXPECT_EQ(frameBuffer.width, MAX_VIEW_WIDTH);
    EXPECT_EQ(frameBuffer.height, MAX_VIEW_HEIGHT);
    // The frame buffer is shared by the tests, so this one leaves it at an ordinary size instead
    // of the maximum.
    headlessSetClientSize(512, 384);
    resizeFrameBuffer();
}

TEST(Palette, NormalBrightnessBands) {
    buildPalette(128);
    for (int32_t i = 0; i <= 96; i++) EXPECT_EQ(grey(i), 0) << i;
    // The ramp runs from black at 96 to white at 159, 255 / 63 per entry, rounded to nearest:
    // entry 158 is 62 * 255 / 63 = 250.95, so 251, where truncation would give 250.
    EXPECT_EQ(grey(97), 4);
    EXPECT_EQ(grey(100), 16);
    EXPECT_EQ(grey(127), 125);
    EXPECT_EQ(grey(158), 251);
    for (int32_t i = 159; i < 256; i++) EXPECT_EQ(grey(i), 255) << i;
    EXPECT_EQ(colourTable[130][0], colourTable[130][2]);
    EXPECT_EQ(colourTable[130][3], 0);
}

TEST(Palette, DarkerAndBrighterLevels) {
    buildPalette(64);
    EXPECT_EQ(grey(0), 0);
    EXPECT_EQ(grey(97), 2);
    // Below normal the finished grey is scaled by level / 128 and truncated: 251 * 64 / 128 =
    // 125.5 gives 125, and 255 gives 127.
    EXPECT_EQ(grey(158), 125);
    EXPECT_EQ(grey(200), 127);
    buildPalette(192);
    // Above normal even the black band lifts, here to 2 * 192 - 256 = 128. Entry 96, also black at
    // normal level, lands one lower, so the two need separate expectations.
    EXPECT_EQ(grey(0), 128);
    EXPECT_EQ(grey(96), 127);
    EXPECT_EQ(grey(255), 255);
    buildPalette(0);
    for (int32_t i = 0; i < 256; i++) EXPECT_EQ(grey(i), 0) << i;
    buildPalette(256);
    for (int32_t i = 0; i < 256; i++) EXPECT_EQ(grey(i), 255) << i;
}

TEST(Fade, StepsOnePerCallAndStopsOnTarget) {
    // The arguments are target, step and starting level. The call that sets a start does not step
    // as well, so the full distance of 0x800000 / 0x10000 = 128 steps is left for the loop.
    // Passing -1 as target and start carries on the fade already set.
    fadeTo(0x800000, 0x10000, 0);
    EXPECT_EQ(fadeState.level, 0);
    for (int32_t i = 0; i < 128; i++) fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 0x800000);
    uint32_t builds = paletteBuildCount;
    fadeTo(-1, 0, -1);  // at the target: the colour table is not touched
    EXPECT_EQ(paletteBuildCount, builds);
    EXPECT_EQ(fadeState.level, 0x800000);

    fadeTo(0x1000000, 0, 0x1000000);
    // The step stays positive though the level must fall, so the direction has to come from
    // comparing level and target.
    fadeTo(0x800000, 0x10000, -1);  // from white, wherever the level is
    for (int32_t i = 0; i < 128; i++) fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 0x800000);

    // Three steps reach 900. The fourth would give 1200 and must be cut to 1000, or the level
    // would swing around the target without settling.
    fadeTo(1000, 300, 0);  // a step that does not divide the distance
    for (int32_t i = 0; i < 3; i++) fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 900);
    fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 1000);
    fadeTo(-1, 0, -1);
    EXPECT_EQ(fadeState.level, 1000);
}

// A backend that lends its own bitmap memory: the frame is drawn straight into
// it, every palette change reaches it, and it is released when the frame
// buffer closes. A bitmap that cannot be made leaves the frame in the own storage.
namespace {
// Stands in for a backend and records what it is handed. The bits cover the largest view, so any
// size the resize accepts fits.
struct LentBitmap {
    uint8_t bits[MAX_VIEW_WIDTH * MAX_VIEW_HEIGHT];
    bool refuse;
    int32_t width, height, resizes, colourChanges, releases;
    uint8_t colours[256][4];
};
// At namespace scope because the hook functions take no context argument. The counters outlive a
// test, so a test must clear them first.
LentBitmap lent;

uint8_t* lendBitmap(int32_t width, int32_t height, const uint8_t colours[256][4]) {
    lent.resizes++;
    lent.width = width;
    lent.height = height;
    std::memcpy(lent.colours, colours, sizeof lent.colours);
    // A refused request is still counted and recorded; only the null return tells the caller to
    // fall back.
    return lent.refuse ? nullptr : lent.bits;
}
void takeColours(const uint8_t colours[256][4]) {
    lent.colourChanges++;
    std::memcpy(lent.colours, colours, sizeof lent.colours);
}
void releaseBitmap() { lent.releases++; }
const FrameStorage lentStorage = {lendBitmap, takeColours, releaseBitmap};
}  // namespace

TEST(FrameStorageHook, FrameIsDrawnIntoTheBackendsBitmap) {
    ensureTestWindow();
    lent = {};
    // Built before the storage is installed, so these colours can reach the backend only through
    // the bitmap request, not through a colour change.
    buildPalette(128);
    useFrameStorage(&lentStorage);
    headlessSetClientSize(500, 300);
    resizeFrameBuffer();
    EXPECT_EQ(frameBuffer.pixels, lent.bits);
    EXPECT_EQ(lent.width, 512);
    EXPECT_EQ(lent.height, 300);
    EXPECT_EQ(lent.colours[158][0], 251) << "a new bitmap starts with the current palette";

    fadeTo(0x800000, 0x10000, 0);  // black at once
    fadeTo(-1, 0, -1);
    // One change for the jump to black and one for the first step.
    EXPECT_EQ(lent.colourChanges, 2);
    EXPECT_EQ(std::memcmp(lent.colours, colourTable, sizeof lent.colours), 0);
    uint32_t changes = lent.colourChanges;
    // Start and target are equal, so the jump itself is the single change expected below.
    fadeTo(0x10000, 0x10000, 0x10000);
    fadeTo(-1, 0, -1);  // at the target: nothing handed over
    EXPECT_EQ(lent.colourChanges, static_cast<int32_t>(changes) + 1);

    lent.refuse = true;
    headlessSetClientSize(640, 480);
    resizeFrameBuffer();
    EXPECT_NE(frameBuffer.pixels, nullptr);
    EXPECT_NE(frameBuffer.pixels, lent.bits);

    closeFrameBuffer();
    // The count covers the whole test: neither the resize nor the refused bitmap may release, only
    // the close.
    EXPECT_EQ(lent.releases, 1);
    EXPECT_EQ(frameBuffer.pixels, nullptr);
    // Detaches the hook and resizes again, so later tests get a live frame buffer in its own
    // storage.
    useFrameStorage(nullptr);
    headlessSetClientSize(512, 384);
    resizeFrameBuffer();
    EXPECT_NE(frameBuffer.pixels, lent.bits);
}
