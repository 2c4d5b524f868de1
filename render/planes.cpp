// The sky and ground planes: each screen row of a horizontal plane lies at one
// distance, so a row is one division and then linear texel stepping over the
// row's free runs.
#include "render/planes.h"

#include <cstdint>
#include <cstring>

#include "render/camera.h"
#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/fixedpoint.h"
#include "render/framebuffer.h"
#include "render/spans.h"
#include "core/geometry.h"

namespace {
constexpr int32_t TEXELS = 65536;

// A plane texture laid out for the shuffled spans, each layout made once a
// row asks for it, and all made again whenever the texture or its texels are
// not the ones they were made from.
struct PlaneLayouts {
    const uint8_t* source;
    uint8_t original[TEXELS];
    uint8_t padded[PLANE_LAYOUTS][PLANE_PADDED_BYTES];
    const uint8_t* ready[PLANE_LAYOUTS];  // padded[l] once made, else null
};

PlaneLayouts skyLayouts, groundLayouts;

// Whether two textures hold the same texels, asked of both planes every
// frame: 64-bit words folded with xor and or a chunk at a time, a loop the
// compiler makes vector code of wherever it can, where a library's memcmp
// may test word by word (WebAssembly's goes 32 bits at a time).
bool sameTexels(const uint8_t* a, const uint8_t* b) {
    constexpr int32_t CHUNK = 256;
    for (int32_t i = 0; i < TEXELS; i += CHUNK) {
        uint64_t differ = 0;
        for (int32_t k = i; k < i + CHUNK; k += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + k, sizeof x);
            std::memcpy(&y, b + k, sizeof y);
            differ |= x ^ y;
        }
        if (differ != 0) return false;
    }
    return true;
}

// The layouts of texture this frame, none made yet.
const uint8_t* const* freshLayouts(PlaneLayouts& t, const uint8_t* texture) {
    if (t.source != texture || !sameTexels(t.original, texture)) {
        std::memcpy(t.original, texture, TEXELS);
        for (const uint8_t*& r : t.ready) r = nullptr;
        t.source = texture;
    }
    return t.ready;
}

void makeLayout(PlaneLayouts& t, PlaneLayout l) {
    if (t.ready[l] != nullptr) return;
    padPlaneTexture(t.padded[l], t.original, l);
    t.ready[l] = t.padded[l];
}

struct PlaneParams {
    const uint8_t* texture;
    PlaneLayouts* layouts;          // its layouts for the shuffled spans
    float distance;                 // d: the plane's height above or below the eye
    float horizon;                  // D = 1 / rH
    float scaleFirst;               // s x r0: texels per unit on the first row, times 1/z
    float scaleHorizon;             // s x rH
    float rFirst;                   // r0 = 1/z on the first row
    float rHorizon;                 // rH
    float zScroll;                  // q: shipTravelZ plus the clock drift
    int32_t firstRow;               // screen row of the plane's first row
    int32_t rowStep;                // +1 down (sky), -1 up (ground)
    int32_t plainRows;              // textured rows at full brightness
    int32_t fadeRows;               // textured rows darkened towards the horizon after them
    int32_t solidRows;              // rows of colour 96 after those
};

constexpr int32_t SOLID_FILL = 0x60606060;  // colour 96 in every byte

// Free runs of one row filled with the texel stepping of the row; shade is
// added to every byte of the runs when not 0.
void drawTexturedRow(const uint8_t* texture, const uint8_t* const* layouts, int32_t y, int32_t uStart, int32_t vStart,
                     int32_t du, int32_t dv, int32_t shade) {
    uint8_t* row = frameBuffer.pixels + y * frameBuffer.pitch;
    const uint32_t* mask = maskRow(y);
    const int32_t width = frameBuffer.width;
    int32_t pos = 0, end = 0;
    for (findPlaneRun(mask, pos, end); pos < width; findPlaneRun(mask, pos, end)) {
        if (end > pos) {
            uint32_t p = static_cast<uint32_t>(pos);
            int32_t u = static_cast<int32_t>(static_cast<uint32_t>(uStart) + p * static_cast<uint32_t>(du));
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(vStart) + p * static_cast<uint32_t>(dv));
            fillPlaneSpan(texture, layouts, row + pos, end - pos, u, v, du, dv);
            if (shade != 0) addToBytes(row + pos, end - pos, shade);
        }
        pos = end;
    }
}

void drawSolidRow(int32_t y) {
    uint8_t* row = frameBuffer.pixels + y * frameBuffer.pitch;
    const uint32_t* mask = maskRow(y);
    const int32_t width = frameBuffer.width;
    int32_t pos = 0, end = 0;
    for (findPlaneRun(mask, pos, end); pos < width; findPlaneRun(mask, pos, end)) {
        if (end > pos) fillBytes(row + pos, end - pos, SOLID_FILL);
        pos = end;
    }
}

// The plane's rows nearest first, as their texel stepping: textured(y, u,
// v, du, dv, shade) for each textured row, then solid(y) for each row of
// colour 96.
template <typename Textured, typename Solid>
void forPlaneRows(const PlaneParams& pp, Textured textured, Solid solid) {
    const float m00 = viewerTransform.m[0], m02 = viewerTransform.m[2];
    const float m20 = viewerTransform.m[6], m22 = viewerTransform.m[8];
    const float p = planeInputs.travelX, q = pp.zScroll, d = pp.distance, dh = pp.horizon;
    // Texture-space corners of the first row and the horizon's left end, as
    // world x (becomes u) and z (becomes v), times 1/z.
    float a0 = (p + d * (m02 - m00)) * pp.scaleFirst;
    float b0 = (q + d * (m22 - m20)) * pp.scaleFirst;
    float a1 = (p + d * (m02 + m00)) * pp.scaleFirst;
    float b1 = (q + d * (m22 + m20)) * pp.scaleFirst;
    float ah = (p + dh * (m02 - m00)) * pp.scaleHorizon;
    float bh = (q + dh * (m22 - m20)) * pp.scaleHorizon;
    const float width = static_cast<float>(frameBuffer.width);
    const float rows = static_cast<float>(static_cast<int32_t>(frameBuffer.halfHeight));
    const float dAdx = (a1 - a0) / width, dBdx = (b1 - b0) / width;
    const float dAdy = (ah - a0) / rows, dBdy = (bh - b0) / rows, dRdy = (pp.rHorizon - pp.rFirst) / rows;
    float r = pp.rFirst, a = a0, b = b0;
    int32_t y = pp.firstRow;
    const int32_t fadeStep = pp.fadeRows > 0 ? 0x200000 / pp.fadeRows : 0;
    int32_t fade = 0;
    for (int32_t i = 0; i < pp.plainRows + pp.fadeRows; i++, y += pp.rowStep) {
        // The row's distance in 8.24 fixed point; one division per row.
        float z = 16777216.0f / r;
        int32_t shade = 0;
        if (i >= pp.plainRows) {
            int32_t darken = (fade >> 16) & 0xFF;
            shade = -static_cast<int32_t>(static_cast<uint32_t>(darken) * 0x01010101u);
            fade += fadeStep;
        }
        textured(y, truncLow32(z * a), truncLow32(z * b), truncLow32(z * dAdx), truncLow32(z * dBdx), shade);
        a += dAdy;
        b += dBdy;
        r += dRdy;
    }
    for (int32_t i = 0; i < pp.solidRows; i++, y += pp.rowStep) solid(y);
}

void drawPlane(const PlaneParams& pp) {
    // The padded layouts where the spans read them, each made when a row
    // first asks for it.
    const uint8_t* const* layouts = planeSpansShuffled() ? freshLayouts(*pp.layouts, pp.texture) : nullptr;
    currentTexture = pp.texture;
    forPlaneRows(
        pp,
        [&](int32_t y, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t shade) {
            if (layouts != nullptr) makeLayout(*pp.layouts, planeRowLayout(du, dv));
            drawTexturedRow(pp.texture, layouts, y, u, v, du, dv, shade);
        },
        drawSolidRow);
}

// halfHeight truncated, kept to the rows the frame has.
int32_t halfRows() {
    int32_t hh = static_cast<int32_t>(frameBuffer.halfHeight);
    if (hh < 0) hh = 0;
    if (hh > frameBuffer.height / 2) hh = frameBuffer.height / 2;
    return hh;
}

PlaneParams skyParams() {
    const int32_t hh = halfRows();
    PlaneParams pp;
    pp.texture = planeInputs.sky;
    pp.layouts = &skyLayouts;
    pp.distance = 1024.0f;
    pp.horizon = 32768.0f;
    pp.scaleFirst = 1.0f / 8192.0f;
    pp.scaleHorizon = 1.0f / 262144.0f;
    pp.rFirst = 1.0f / 1024.0f;
    pp.rHorizon = 1.0f / 32768.0f;
    pp.zScroll = planeInputs.travelZ + static_cast<float>(planeInputs.drift);
    pp.firstRow = 0;
    pp.rowStep = 1;
    pp.plainRows = hh - (hh >> 2);
    pp.fadeRows = (hh - (hh >> 3)) - pp.plainRows;
    pp.solidRows = hh >> 3;
    return pp;
}

PlaneParams groundParams() {
    const int32_t hh = halfRows();
    PlaneParams pp;
    pp.texture = planeInputs.ground;
    pp.layouts = &groundLayouts;
    pp.distance = static_cast<float>(CAMERA_HEIGHT);
    pp.horizon = 16384.0f;
    pp.scaleFirst = 4.0f / 32.0f;
    pp.scaleHorizon = 1.0f / 4096.0f;
    pp.rFirst = 1.0f / 32.0f;
    pp.rHorizon = 1.0f / 16384.0f;
    pp.zScroll = planeInputs.travelZ + 0.025f * static_cast<float>(planeInputs.drift);
    pp.firstRow = frameBuffer.height - 1;
    pp.rowStep = -1;
    pp.plainRows = hh - (hh >> 7);
    pp.fadeRows = 0;
    pp.solidRows = (hh >> 7) + 1;
    return pp;
}
}  // namespace

PlaneInputs planeInputs;

void drawSky() {
    if (!frameDrawable() || planeInputs.sky == nullptr) return;
    drawPlane(skyParams());
}

void drawGround() {
    if (!frameDrawable() || planeInputs.ground == nullptr) return;
    drawPlane(groundParams());
}

int32_t listPlaneRows(PlaneRow* out, int32_t capacity) {
    if (!frameDrawable()) return 0;
    int32_t count = 0;
    auto list = [&](const PlaneParams& pp) {
        forPlaneRows(
            pp,
            [&](int32_t y, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t shade) {
                if (count < capacity) out[count++] = PlaneRow{pp.texture, y, u, v, du, dv, shade};
            },
            [&](int32_t y) {
                if (count < capacity) out[count++] = PlaneRow{nullptr, y, 0, 0, 0, 0, 0};
            });
    };
    if (planeInputs.sky != nullptr) list(skyParams());
    if (planeInputs.ground != nullptr) list(groundParams());
    return count;
}
