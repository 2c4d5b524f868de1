// The heads-up display: darkened screen edges, the radar, the labels, scores and lives.
#include "hud/hud.h"

#include "net/peer.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/lines.h"
#include "render/spans.h"
#include "content/rockmesh.h"
#include "core/world.h"

extern const SegmentGlyph OPPONENT_LABEL[4] = {0x7C, 0xFC, 0x2F, 0};
// Z as the segment-display two, O as the full frame, R as the small r
// (middle bar and lower left upright).
extern const SegmentGlyph TITLE_LABEL[4] = {0x4F, 0x7D, 0x0A, 0};
extern const SegmentGlyph MARK_LABEL[3] = {0x84, 0xFC, 0};

namespace {

constexpr float ONE_SIXTH = 0.16666667f;
constexpr float APEX_SCALE = 0.175f;
constexpr int32_t LIFE_CELLS = 10;
constexpr int32_t SCORE_DIGITS = 10;

// A world point on the radar: U to the right of ship 0's heading and V ahead
// of it, in units of RADAR_RANGE.
struct RadarSpot {
    float u, v;
    float r2;
};

// (px, pz) is taken to its image nearest ship 0, then measured from (refX, refZ).
RadarSpot radarSpot(float px, float pz, float refX, float refZ) {
    wrappedDistance(px, pz, world.ships[0].x, world.ships[0].z);
    float c = viewerTransform.m[0];
    float s = viewerTransform.m[6];
    float dx = px - refX;
    float dz = pz - refZ;
    RadarSpot spot;
    spot.u = (dx * c + dz * s) / RADAR_RANGE;
    spot.v = (dz * c - dx * s) / RADAR_RANGE;
    spot.r2 = spot.u * spot.u + spot.v * spot.v;
    return spot;
}

// Full brightness inside r^2 = 0.75, falling linearly to 0 at the radar's edge.
float edgeFade(float r2) { return r2 <= 0.75f ? 1.0f : 1.0f - (r2 - 0.75f) * 4.0f; }

int32_t pixelColumn(float x) { return static_cast<int32_t>(static_cast<float>(frameBuffer.width) * x); }
int32_t pixelRow(float y) { return static_cast<int32_t>(static_cast<float>(frameBuffer.height) * y); }

// Clamps the pixel into the grey ramp and adds k (modulo 256); off-frame pixels are dropped.
void brightenPixel(int32_t x, int32_t y, int32_t k) {
    if (frameBuffer.pixels == nullptr || x < 0 || x >= frameBuffer.width || y < 0 || y >= frameBuffer.height) return;
    uint8_t* p = frameBuffer.pixels + y * frameBuffer.pitch + x;
    int32_t v = *p;
    if (v < RAMP_BASE) v = RAMP_BASE;
    if (v > RAMP_TOP) v = RAMP_TOP;
    *p = static_cast<uint8_t>(v + k);
}

void plotLinePixel(int32_t x, int32_t y, uint16_t col) {
    if (col & RAMP_ADD) {
        brightenPixel(x, y, col & 127);
        return;
    }
    if (frameBuffer.pixels == nullptr || x < 0 || x >= frameBuffer.width || y < 0 || y >= frameBuffer.height) return;
    uint8_t* p = frameBuffer.pixels + y * frameBuffer.pitch + x;
    *p = static_cast<uint8_t>(*p + (col & 255));
}

void lowerRow(int32_t row, uint32_t k) {
    addToBytes(frameBuffer.pixels + row * frameBuffer.pitch, frameBuffer.width,
               static_cast<int32_t>(0u - k * 0x01010101u));
}

// Ten cells: a lit life glyph for each life up to ten, the rest dim.
void drawLifeCells(uint32_t lives, float centreX) {
    SegmentGlyph cells[LIFE_CELLS + 1];
    for (int32_t k = 0; k < LIFE_CELLS; k++) cells[k] = static_cast<uint32_t>(k) < lives ? LIFE_GLYPH : GLYPH_BLANK;
    cells[LIFE_CELLS] = 0;
    drawText(HUD_COLOUR, cells, centreX - LIFE_CELLS * 0.03f / 2.0f, 0.015f, 0.03f);
}

void drawScore(uint32_t value, float centreX) {
    SegmentGlyph digits[SCORE_DIGITS + 1];
    formatNumber(digits, SCORE_DIGITS, value);
    drawText(HUD_COLOUR, digits, centreX - SCORE_DIGITS * 0.03f / 2.0f, 0.055f, 0.03f);
}

void drawBulletDots() {
    for (int32_t i = 0; i < MAX_BULLETS; i++) {
        const Bullet& b = world.bullets[i];
        if (b.life == 0) continue;
        RadarSpot spot = radarSpot(b.x, b.z, world.ships[0].x, world.ships[0].z);
        if (!(spot.r2 < 1.0f)) continue;
        int32_t k = static_cast<int32_t>((1.0f - spot.r2) * 63.0f);
        brightenPixel(pixelColumn(0.5f + spot.u * ONE_SIXTH), pixelRow(ONE_SIXTH - spot.v * ONE_SIXTH), k);
    }
}

}  // namespace

void darkenScreenEdges() {
    if (frameBuffer.pixels == nullptr) return;
    int32_t height = frameBuffer.height;
    // Top third: from 48 at row 0 down towards nothing at row n.
    int32_t n = height / 3;
    if (n > 0) {
        uint32_t step = 0x30000000u / static_cast<uint32_t>(n);
        uint32_t acc = 0x30000000u;
        for (int32_t r = 0; r < n; r++) {
            lowerRow(r, acc >> 24);
            acc -= step;
        }
    }
    // Bottom sixteenth: from nothing up to almost 16 at the last row.
    n = height >> 4;
    if (n > 0) {
        uint32_t step = 0x10000000u / static_cast<uint32_t>(n);
        uint32_t acc = 0;
        for (int32_t r = height - n; r < height; r++) {
            lowerRow(r, acc >> 24);
            acc += step;
        }
    }
}

void drawLine2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t col) {
    int32_t w = frameBuffer.width, h = frameBuffer.height;
    if (x0 < 0 || x0 > w - 1 || x1 < 0 || x1 > w - 1) return;
    if (y0 < 0 || y0 > h - 1 || y1 < 0 || y1 > h - 1) return;
    int32_t dx = x1 - x0, dy = y1 - y0;
    int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx > ady) {
        // One pixel per column; y in 16.16 from the left end.
        int32_t slope = dy * 65536 / dx;
        int32_t xa = dx > 0 ? x0 : x1, xb = dx > 0 ? x1 : x0;
        stepLine16(xa, xb + 1, (dx > 0 ? y0 : y1) * 65536, slope,
                   [col](int32_t x, int32_t y) { plotLinePixel(x, y, col); });
        return;
    }
    if (dy == 0) return;  // a single point is not a line
    // One pixel per row; x in 16.16 from the upper end.
    int32_t slope = dx * 65536 / dy;
    int32_t ya = dy > 0 ? y0 : y1, yb = dy > 0 ? y1 : y0;
    stepLine16(ya, yb + 1, (dy > 0 ? x0 : x1) * 65536, slope,
               [col](int32_t y, int32_t x) { plotLinePixel(x, y, col); });
}

void drawRadarRock(int32_t slot) {
    if (slot < 0 || slot >= MAX_ROCKS) return;
    ViewTransform t{};
    placeRockTransform(slot, t);
    RadarSpot spot = radarSpot(t.t[0], t.t[2], viewerTransform.t[0], viewerTransform.t[2]);
    if (!(spot.r2 < 1.0f)) return;
    int32_t f = static_cast<int32_t>(edgeFade(spot.r2) * 63.0f);
    uint16_t col = static_cast<uint16_t>(RAMP_ADD + f);

    // An equilateral triangle of circumradius sz turned with the rock, joined
    // to an apex pushed slightly outwards: a small pyramid seen from the centre.
    float xc = 0.5f + spot.u * ONE_SIXTH;
    float yc = ONE_SIXTH - spot.v * ONE_SIXTH;
    float sz = static_cast<float>(world.rocks[slot].size) * ONE_SIXTH * (1.0f / 32.0f);
    float e = sz * 0.8660254f;
    float hh = sz * 0.5f;
    float cr = t.m[0], sr = t.m[6];
    int32_t ax = pixelColumn(0.5f + APEX_SCALE * spot.u), ay = pixelRow(ONE_SIXTH - APEX_SCALE * spot.v);
    int32_t x1 = pixelColumn(xc - e * cr - hh * sr), y1 = pixelRow(yc - hh * cr + e * sr);
    int32_t x2 = pixelColumn(xc + e * cr - hh * sr), y2 = pixelRow(yc - hh * cr - e * sr);
    int32_t x3 = pixelColumn(xc + sz * sr), y3 = pixelRow(yc + sz * cr);
    drawLine2D(ax, ay, x1, y1, col);
    drawLine2D(ax, ay, x2, y2, col);
    drawLine2D(ax, ay, x3, y3, col);
    drawLine2D(x1, y1, x2, y2, col);
    drawLine2D(x3, y3, x1, y1, col);
    drawLine2D(x3, y3, x2, y2, col);
}

void drawRadarMarker(const SegmentGlyph* text, float x, float z) {
    RadarSpot spot = radarSpot(x, z, world.ships[0].x, world.ships[0].z);
    if (!(spot.r2 < 1.0f)) return;
    int32_t b = static_cast<int32_t>(edgeFade(spot.r2) * 255.0f);
    float w = static_cast<float>(frameBuffer.width);
    drawTextPixels(static_cast<uint16_t>(RAMP_ADD + b), text,
                   (0.5f + spot.u * ONE_SIXTH) - static_cast<float>(textLength(text)) * 3.0f / w,
                   (ONE_SIXTH - spot.v * ONE_SIXTH) - 3.0f / w);
}

void drawHud() {
    if (frameBuffer.pixels == nullptr) return;
    darkenScreenEdges();
    drawBulletDots();
    for (int32_t slot = 0; slot < MAX_ROCKS; slot++)
        if (rockAlive(slot, world.rocks[slot].size)) drawRadarRock(slot);
    drawRadarMarker(OPPONENT_LABEL, world.ships[1].x, world.ships[1].z);

    // The own-ship mark; its vertical offset is 3 / width as well, like its horizontal one.
    static const SegmentGlyph ownMark[2] = {LIFE_GLYPH, 0};
    float w = static_cast<float>(frameBuffer.width);
    drawTextPixels(HUD_COLOUR, ownMark, 0.5f - 1.0f * 3.0f / w, ONE_SIXTH - 3.0f / w);

    drawText(HUD_COLOUR, MARK_LABEL, 0.56f - 2.0f * 0.015f / 2.0f, 0.0075f, 0.015f);
    drawText(HUD_COLOUR, TITLE_LABEL, 0.5f - 3.0f * 0.03f / 2.0f, 0.015f, 0.03f);

    bool playing = world.gameMode == MODE_PLAYING;
    drawScore(playing ? world.score[0] : world.highScore, 0.2f);
    drawLifeCells(playing ? world.lives[0] : 0, 0.2f);

    if (peerLink.active) {
        drawScore(world.score[1], 0.8f);
        uint32_t peerLives = world.lives[1];
        drawLifeCells((peerLives & PEER_IDLE) ? 0 : peerLives, 0.8f);
    }
}
