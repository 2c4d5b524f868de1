// Span drawing: triangle gradients, the affine texel loop, byte arithmetic on
// pixels, and the shade-band queue applied after the planes.
#include "render/spans.h"

#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/fixedpoint.h"

TriangleGradients gradients;
bool gradientsReady;
ShadeBand shadeBands[SHADE_BAND_CAPACITY];
int32_t shadeBandCount;

namespace {
const ProjectedVertex* triangleVertices[3];

// Pixel words are little-endian whatever the host: bytes to the right are
// the higher ones, so carries run from a pixel into its right neighbour.
uint32_t loadWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void storeWord(uint8_t* p, uint32_t w) {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
    p[2] = static_cast<uint8_t>(w >> 16);
    p[3] = static_cast<uint8_t>(w >> 24);
}
}  // namespace

void setCurrentTriangle(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3) {
    triangleVertices[0] = &v1;
    triangleVertices[1] = &v2;
    triangleVertices[2] = &v3;
    gradientsReady = false;
}

void setupGradients() {
    gradientsReady = true;
    TriangleGradients& g = gradients;
    g = TriangleGradients{};
    if (triangleVertices[0] == nullptr) return;
    const ProjectedVertex& v1 = *triangleVertices[0];
    const ProjectedVertex& v2 = *triangleVertices[1];
    const ProjectedVertex& v3 = *triangleVertices[2];
    float dx2 = v2.sx - v1.sx, dy2 = v2.sy - v1.sy;
    float dx3 = v3.sx - v1.sx, dy3 = v3.sy - v1.sy;
    float k = 16777216.0f / (dx2 * dy3 - dx3 * dy2);
    float du2 = static_cast<float>(v2.u - v1.u), du3 = static_cast<float>(v3.u - v1.u);
    float dv2 = static_cast<float>(v2.v - v1.v), dv3 = static_cast<float>(v3.v - v1.v);
    g.dudx = k * (du2 * dy3 - du3 * dy2);
    g.dudy = k * (du3 * dx2 - du2 * dx3);
    g.dvdx = k * (dv2 * dy3 - dv3 * dy2);
    g.dvdy = k * (dv3 * dx2 - dv2 * dx3);
    // Only u and v modulo 256 count: the 8.24 start wraps in 32 bits.
    float u1 = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(v1.u) << 24));
    float w1 = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(v1.v) << 24));
    g.uBase = u1 - g.dudx * v1.sx - g.dudy * v1.sy;
    g.vBase = w1 - g.dvdx * v1.sx - g.dvdy * v1.sy;
    g.dudxStep = truncLow32(g.dudx);
    g.dvdxStep = truncLow32(g.dvdx);
}

void fillTriangleSpan(uint8_t* row, int32_t x0, int32_t x1, int32_t y) {
    const TriangleGradients& g = gradients;
    float fx = static_cast<float>(x0), fy = static_cast<float>(y);
    int32_t u = truncLow32(g.dudx * fx + g.dudy * fy + g.uBase);
    int32_t v = truncLow32(g.dvdx * fx + g.dvdy * fy + g.vBase);
    fillSpanTextured(row + x0, x1 - x0, u, v, g.dudxStep, g.dvdxStep);
}

void fillTriangleSpanShaded(uint8_t* row, int32_t x0, int32_t x1, int32_t y) {
    fillTriangleSpan(row, x0, x1, y);
    addToBytes(row + x0, x1 - x0, currentShade);
}

void queueShadeBand(uint8_t* row, int32_t x0, int32_t x1) {
    if (shadeBandCount < 0) shadeBandCount = 0;
    if (shadeBandCount >= SHADE_BAND_CAPACITY || x1 <= x0) return;
    shadeBands[shadeBandCount] = ShadeBand{row + x0, currentShade, x1 - x0};
    shadeBandCount++;
}

void fillSpanTextured(uint8_t* dst, int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv) {
    const uint8_t* texture = currentTexture;
    if (texture == nullptr) return;
    uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
    const uint32_t ud = static_cast<uint32_t>(du), vd = static_cast<uint32_t>(dv);
    // Texel index = top byte of v, then top byte of u; coordinates wrap.
    for (int32_t i = 0; i < count; i++) {
        dst[i] = texture[((vv >> 16) & 0xFF00u) | (uu >> 24)];
        uu += ud;
        vv += vd;
    }
}

void addToBytes(uint8_t* dst, int32_t count, int32_t value) {
    if (count <= 0) return;
    const uint32_t word = static_cast<uint32_t>(value);
    const uint8_t low = static_cast<uint8_t>(word);
    int32_t lead = count & 3;
    for (int32_t i = 0; i < lead; i++) dst[i] = static_cast<uint8_t>(dst[i] + low);
    for (int32_t i = lead; i < count; i += 4) storeWord(dst + i, loadWord(dst + i) + word);
}

void fillBytes(uint8_t* dst, int32_t count, int32_t value) {
    if (count <= 0) return;
    const uint32_t word = static_cast<uint32_t>(value);
    int32_t lead = count & 3;
    for (int32_t i = 0; i < lead; i++) dst[i] = static_cast<uint8_t>(word);
    for (int32_t i = lead; i < count; i += 4) storeWord(dst + i, word);
}

void resetShadeBands() { shadeBandCount = 0; }

void applyShadeBands() {
    if (!frameDrawable()) return;
    for (int32_t i = 0; i < shadeBandCount && i < SHADE_BAND_CAPACITY; i++) {
        addToBytes(shadeBands[i].start, shadeBands[i].length, shadeBands[i].shade);
    }
}
