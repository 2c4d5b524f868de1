// Span drawing: triangle gradients, the affine texel loop, byte arithmetic on
// pixels, and the shade-band queue applied after the planes.
#include "render/spans.h"

#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/fixedpoint.h"

// The vector texel loop where the compiler targets x86 with SSE2 (every
// x86-64); the plain loop elsewhere (the Windows and web builds, other
// processors). Both compute the same texels.
#if defined(__SSE2__) && !defined(_WIN32)
#define ZOR_TEXELS_SSE2 1
#include <emmintrin.h>
#else
#define ZOR_TEXELS_SSE2 0
#endif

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

void queueShadeBand(uint8_t* row, int32_t x0, int32_t x1) {
    if (shadeBandCount < 0) shadeBandCount = 0;
    if (shadeBandCount >= SHADE_BAND_CAPACITY || x1 <= x0) return;
    shadeBands[shadeBandCount] = ShadeBand{row + x0, currentShade, x1 - x0};
    shadeBandCount++;
}

namespace {
#if ZOR_TEXELS_SSE2
// The texel indices of four pixels whose u and v lanes are given: bytes of u
// and v interleaved, 16-bit lanes 3 and 7 of each half hold the top byte of u
// below the top byte of v, which is the index of the plain loop.
inline void storeFourTexels(uint8_t* dst, const uint8_t* texture, __m128i u, __m128i v) {
    const __m128i low = _mm_unpacklo_epi8(u, v), high = _mm_unpackhi_epi8(u, v);
    dst[0] = texture[_mm_extract_epi16(low, 3)];
    dst[1] = texture[_mm_extract_epi16(low, 7)];
    dst[2] = texture[_mm_extract_epi16(high, 3)];
    dst[3] = texture[_mm_extract_epi16(high, 7)];
}

// Two accumulator pairs, lanes of pixels i and i + 4, each stepped by 8
// pixels with the same 32-bit wrapping adds as the plain loop.
void texelsSse2(uint8_t* dst, int32_t count, const uint8_t* texture, uint32_t u, uint32_t v, uint32_t du,
                uint32_t dv) {
    if (count < 8) {
        fillShortSpanTextured(dst, count, texture, u, v, du, dv);
        return;
    }
    __m128i u0 = _mm_set_epi32(static_cast<int32_t>(u + 3 * du), static_cast<int32_t>(u + 2 * du),
                               static_cast<int32_t>(u + du), static_cast<int32_t>(u));
    __m128i v0 = _mm_set_epi32(static_cast<int32_t>(v + 3 * dv), static_cast<int32_t>(v + 2 * dv),
                               static_cast<int32_t>(v + dv), static_cast<int32_t>(v));
    __m128i u4 = _mm_add_epi32(u0, _mm_set1_epi32(static_cast<int32_t>(4 * du)));
    __m128i v4 = _mm_add_epi32(v0, _mm_set1_epi32(static_cast<int32_t>(4 * dv)));
    const __m128i uStep = _mm_set1_epi32(static_cast<int32_t>(8 * du));
    const __m128i vStep = _mm_set1_epi32(static_cast<int32_t>(8 * dv));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        storeFourTexels(dst + i, texture, u0, v0);
        storeFourTexels(dst + i + 4, texture, u4, v4);
        u0 = _mm_add_epi32(u0, uStep);
        v0 = _mm_add_epi32(v0, vStep);
        u4 = _mm_add_epi32(u4, uStep);
        v4 = _mm_add_epi32(v4, vStep);
    }
    if (i < count) {
        // The last eight pixels again from their own start: the ones already
        // written get the same texels, and no pixel-by-pixel tail is left.
        const uint32_t last = static_cast<uint32_t>(count - 8);
        const uint32_t ul = u + last * du, vl = v + last * dv;
        u0 = _mm_set_epi32(static_cast<int32_t>(ul + 3 * du), static_cast<int32_t>(ul + 2 * du),
                           static_cast<int32_t>(ul + du), static_cast<int32_t>(ul));
        v0 = _mm_set_epi32(static_cast<int32_t>(vl + 3 * dv), static_cast<int32_t>(vl + 2 * dv),
                           static_cast<int32_t>(vl + dv), static_cast<int32_t>(vl));
        storeFourTexels(dst + last, texture, u0, v0);
        storeFourTexels(dst + last + 4, texture, _mm_add_epi32(u0, _mm_set1_epi32(static_cast<int32_t>(4 * du))),
                        _mm_add_epi32(v0, _mm_set1_epi32(static_cast<int32_t>(4 * dv))));
    }
}
#endif
}  // namespace

void fillSpanTextured(uint8_t* dst, int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv) {
    if (currentTexture == nullptr) return;
    fillSpanTexturedFrom(currentTexture, dst, count, u, v, du, dv);
}

void fillSpanTexturedFrom(const uint8_t* texture, uint8_t* dst, int32_t count, int32_t u, int32_t v, int32_t du,
                          int32_t dv) {
    if (count <= 0) return;
    const uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
    const uint32_t ud = static_cast<uint32_t>(du), vd = static_cast<uint32_t>(dv);
#if ZOR_TEXELS_SSE2
    texelsSse2(dst, count, texture, uu, vv, ud, vd);
#else
    fillShortSpanTextured(dst, count, texture, uu, vv, ud, vd);
#endif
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
