// Span drawing: triangle gradients, the affine texel loop, byte arithmetic on
// pixels, and the shade-band queue applied after the planes.
#include "render/spans.h"

#include <array>
#include <cstring>

#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/fixedpoint.h"

// The vector texel loop where the compiler targets x86 with SSE2 (every
// x86-64), and the shuffled plane spans where the processor also has AVX2;
// the plain loop elsewhere (the Windows and web builds, other processors).
// All compute the same texels.
#if defined(__SSE2__) && !defined(_WIN32)
#define ZOR_TEXELS_SSE2 1
#include <immintrin.h>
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

bool planeShuffleUsable() {
    static const bool usable = __builtin_cpu_supports("avx2");
    return usable;
}

// Planes are mostly magnified. Where u steps by less than a texel a pixel,
// PIECE pixels lie within PIECE texels of a texture row; where v steps by
// so little that they cross at most ROWS - 1 row boundaries, their texels
// are picked out of ROWS pieces of texture rows by byte shuffles instead of
// a load a pixel. A block of sixteen pixels is one piece of 16 or two of 8
// (which cross fewer rows each); where u steps by one texel to two, one wide
// piece of 32 texels. AVX2, checked at run time.
constexpr int32_t PLANE_BLOCK = 16;

// Shuffle indices that broadcast, in the u half and in the v half, the first
// byte of each piece: its first pixel's stepping up, its last stepping down.
template <bool uDown, bool vDown, int32_t PIECE>
constexpr std::array<char, 32> pieceStarts() {
    std::array<char, 32> a{};
    for (int32_t i = 0; i < 32; i++) {
        const bool down = i < 16 ? uDown : vDown;
        const int32_t start = (i & 15) / PIECE * PIECE;
        a[i] = static_cast<char>(down ? start + PIECE - 1 : start);
    }
    return a;
}

// The first texel of a piece of PIECE pixels from s, t. The padding
// repeats the first columns and rows: no piece wraps.
template <bool uDown, bool vDown, int32_t PIECE>
inline const uint8_t* pieceAt(const uint8_t* texture, uint32_t s, uint32_t t, uint32_t du, uint32_t dv) {
    const uint32_t last = PIECE - 1;
    return texture + ((vDown ? t + last * dv : t) >> 24) * PLANE_PITCH + ((uDown ? s + last * du : s) >> 24);
}

// Sixteen pixels of a padded texture from the start bu, bv: lanes of ua hold
// pixels 0-3 and 8-11, of ub 4-7 and 12-15, so that the packs leave the
// bytes in pixel order.
template <bool uDown, bool vDown, int32_t ROWS, int32_t PIECE, bool WIDE>
__attribute__((target("avx2"))) inline void planeBlock(uint8_t* out, const uint8_t* texture, __m256i ua, __m256i ub,
                                                       __m256i va, __m256i vb, uint32_t bu, uint32_t bv, uint32_t du,
                                                       uint32_t dv) {
    static constexpr std::array<char, 32> starts = pieceStarts<uDown, vDown, PIECE>();
    const __m256i pu = _mm256_packs_epi32(_mm256_srli_epi32(ua, 24), _mm256_srli_epi32(ub, 24));
    const __m256i pv = _mm256_packs_epi32(_mm256_srli_epi32(va, 24), _mm256_srli_epi32(vb, 24));
    // Low half: the u bytes of pixels 0..15; high half: the v bytes.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(pu, pv), 0xD8);
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts.data()));
    const __m256i offsets = _mm256_sub_epi8(bytes, _mm256_shuffle_epi8(bytes, first));
    const __m128i voff = _mm256_extracti128_si256(offsets, 1);
    const uint8_t* piece = pieceAt<uDown, vDown, PIECE>(texture, bu, bv, du, dv);
    __m128i uoff = _mm256_castsi256_si128(offsets);
    const uint8_t* second = piece;
    if constexpr (PIECE == 8) {
        // The second piece's bytes sit in the high half of each row read.
        uoff = _mm_add_epi8(uoff, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
        second = pieceAt<uDown, vDown, PIECE>(texture, bu + 8 * du, bv + 8 * dv, du, dv);
    }
    auto rowPieces = [piece, second](int32_t r) __attribute__((target("avx2"))) {
        if constexpr (PIECE == 8) {
            const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(piece + r * PLANE_PITCH));
            return _mm_castpd_si128(
                _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(second + r * PLANE_PITCH)));
        } else {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + r * PLANE_PITCH));
        }
    };
    // A wide piece is two reads of 16 texels; bit 4 of an offset picks one.
    const __m128i upper = _mm_slli_epi16(uoff, 3);
    auto rowTexels = [&](int32_t r) __attribute__((target("avx2"))) {
        if constexpr (WIDE) {
            const uint8_t* p = piece + r * PLANE_PITCH;
            return _mm_blendv_epi8(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), uoff),
                                   _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), uoff),
                                   upper);
        } else {
            return _mm_shuffle_epi8(rowPieces(r), uoff);
        }
    };
    __m128i texels = rowTexels(0);
    for (int32_t r = 1; r < ROWS; r++) {
        texels = _mm_blendv_epi8(texels, rowTexels(r), _mm_cmpeq_epi8(voff, _mm_set1_epi8(r)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), texels);
}

// The lanes of the two accumulators of one coordinate at the block from s.
__attribute__((target("avx2"))) inline void planeLanes(uint32_t s, uint32_t d, __m256i& a, __m256i& b) {
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
    const __m256i start = _mm256_set1_epi32(static_cast<int32_t>(s)), step = _mm256_set1_epi32(static_cast<int32_t>(d));
    a = _mm256_add_epi32(start, _mm256_mullo_epi32(k, step));
    b = _mm256_add_epi32(a, _mm256_slli_epi32(step, 2));
}

// Two blocks at once, one in each half of the vector: thirty-two pixels of
// one coordinate in four accumulators, lanes of c[k] holding pixels 4k to
// 4k + 3 of the first block and of the second. Shuffles are the scarce
// operation here, so the bytes above bit 24 are picked out by one shuffle
// an accumulator and merged with ors, and each row's two pieces are loaded
// into both halves and blended.
struct PlanePairLanes {
    __m256i c[4];
};

__attribute__((target("avx2"))) inline PlanePairLanes planePairLanes(uint32_t s, uint32_t d) {
    PlanePairLanes l;
    const __m256i start = _mm256_set1_epi32(static_cast<int32_t>(s)), step = _mm256_set1_epi32(static_cast<int32_t>(d));
    for (int32_t k = 0; k < 4; k++) {
        const __m256i pixel = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19), _mm256_set1_epi32(4 * k));
        l.c[k] = _mm256_add_epi32(start, _mm256_mullo_epi32(pixel, step));
    }
    return l;
}

// The top bytes of the pixels of both blocks, in pixel order in each half.
__attribute__((target("avx2"))) inline __m256i planePairBytes(const PlanePairLanes& l) {
    const char Z = static_cast<char>(0x80);
    const __m256i s0 = _mm256_setr_epi8(3, 7, 11, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 3, 7, 11, 15, Z, Z, Z, Z, Z, Z,
                                        Z, Z, Z, Z, Z, Z);
    const __m256i s1 = _mm256_setr_epi8(Z, Z, Z, Z, 3, 7, 11, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 3, 7, 11, 15, Z, Z,
                                        Z, Z, Z, Z, Z, Z);
    const __m256i s2 = _mm256_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, 3, 7, 11, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 3, 7,
                                        11, 15, Z, Z, Z, Z);
    const __m256i s3 = _mm256_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 3, 7, 11, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z,
                                        Z, Z, 3, 7, 11, 15);
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(l.c[0], s0), _mm256_shuffle_epi8(l.c[1], s1)),
                           _mm256_or_si256(_mm256_shuffle_epi8(l.c[2], s2), _mm256_shuffle_epi8(l.c[3], s3)));
}

template <bool uDown, bool vDown, int32_t ROWS, int32_t PIECE, bool WIDE>
__attribute__((target("avx2"))) inline void planeBlockPair(uint8_t* out, const uint8_t* texture,
                                                           const PlanePairLanes& ul, const PlanePairLanes& vl,
                                                           uint32_t bu, uint32_t bv, uint32_t du, uint32_t dv) {
    static constexpr std::array<char, 32> uStarts = pieceStarts<uDown, uDown, PIECE>();
    static constexpr std::array<char, 32> vStarts = pieceStarts<vDown, vDown, PIECE>();
    const __m256i uBytes = planePairBytes(ul), vBytes = planePairBytes(vl);
    __m256i uoff = _mm256_sub_epi8(
        uBytes, _mm256_shuffle_epi8(uBytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(uStarts.data()))));
    const __m256i voff = _mm256_sub_epi8(
        vBytes, _mm256_shuffle_epi8(vBytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vStarts.data()))));
    const uint32_t su = bu + 16 * du, sv = bv + 16 * dv;
    const uint8_t* a = pieceAt<uDown, vDown, PIECE>(texture, bu, bv, du, dv);
    const uint8_t* c = pieceAt<uDown, vDown, PIECE>(texture, su, sv, du, dv);
    const uint8_t* b = a;
    const uint8_t* d = c;
    if constexpr (PIECE == 8) {
        // The second piece of each block in the high half of each row read.
        uoff = _mm256_add_epi8(uoff, _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
        b = pieceAt<uDown, vDown, PIECE>(texture, bu + 8 * du, bv + 8 * dv, du, dv);
        d = pieceAt<uDown, vDown, PIECE>(texture, su + 8 * du, sv + 8 * dv, du, dv);
    }
    auto rowPieces = [a, b, c, d](int32_t o) __attribute__((target("avx2"))) {
        if constexpr (PIECE == 8) {
            auto quad = [o](const uint8_t* p) __attribute__((target("avx2"))) {
                int64_t q;
                std::memcpy(&q, p + o, sizeof q);
                return _mm256_set1_epi64x(q);
            };
            return _mm256_blend_epi32(_mm256_blend_epi32(quad(a), quad(b), 0x0C),
                                      _mm256_blend_epi32(quad(c), quad(d), 0xC0), 0xF0);
        } else {
            return _mm256_blend_epi32(
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + o))),
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + o))), 0xF0);
        }
    };
    const __m256i upper = _mm256_slli_epi16(uoff, 3);
    auto rowTexels = [&](int32_t r) __attribute__((target("avx2"))) {
        const int32_t o = r * PLANE_PITCH;
        if constexpr (WIDE) {
            return _mm256_blendv_epi8(_mm256_shuffle_epi8(rowPieces(o), uoff),
                                      _mm256_shuffle_epi8(rowPieces(o + 16), uoff), upper);
        } else {
            return _mm256_shuffle_epi8(rowPieces(o), uoff);
        }
    };
    __m256i texels = rowTexels(0);
    for (int32_t r = 1; r < ROWS; r++) {
        texels = _mm256_blendv_epi8(texels, rowTexels(r),
                                    _mm256_cmpeq_epi8(voff, _mm256_set1_epi8(static_cast<char>(r))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), texels);
}

// count >= PLANE_BLOCK pixels, two blocks at a time; the last block is
// placed over the last sixteen pixels, which rewrites some with the same
// texels.
template <bool uDown, bool vDown, int32_t ROWS, int32_t PIECE, bool WIDE>
__attribute__((target("avx2"))) void planeBlocks(uint8_t* dst, int32_t count, const uint8_t* texture, uint32_t u,
                                                 uint32_t v, uint32_t du, uint32_t dv) {
    int32_t i = 0;
    uint32_t bu = u, bv = v;
    if (count >= 2 * PLANE_BLOCK) {
        PlanePairLanes ul = planePairLanes(u, du), vl = planePairLanes(v, dv);
        const __m256i uStep = _mm256_set1_epi32(static_cast<int32_t>(32 * du));
        const __m256i vStep = _mm256_set1_epi32(static_cast<int32_t>(32 * dv));
        for (; i + 2 * PLANE_BLOCK <= count; i += 2 * PLANE_BLOCK) {
            planeBlockPair<uDown, vDown, ROWS, PIECE, WIDE>(dst + i, texture, ul, vl, bu, bv, du, dv);
            for (int32_t k = 0; k < 4; k++) {
                ul.c[k] = _mm256_add_epi32(ul.c[k], uStep);
                vl.c[k] = _mm256_add_epi32(vl.c[k], vStep);
            }
            bu += 32 * du;
            bv += 32 * dv;
        }
    }
    __m256i ua, ub, va, vb;
    if (i + PLANE_BLOCK <= count) {
        planeLanes(bu, du, ua, ub);
        planeLanes(bv, dv, va, vb);
        planeBlock<uDown, vDown, ROWS, PIECE, WIDE>(dst + i, texture, ua, ub, va, vb, bu, bv, du, dv);
        i += PLANE_BLOCK;
    }
    if (i < count) {
        const uint32_t last = static_cast<uint32_t>(count - PLANE_BLOCK);
        bu = u + last * du;
        bv = v + last * dv;
        planeLanes(bu, du, ua, ub);
        planeLanes(bv, dv, va, vb);
        planeBlock<uDown, vDown, ROWS, PIECE, WIDE>(dst + last, texture, ua, ub, va, vb, bu, bv, du, dv);
    }
    _mm256_zeroupper();
}

template <int32_t ROWS, int32_t PIECE, bool WIDE = false>
void planeBlocksFor(uint8_t* dst, int32_t count, const uint8_t* texture, uint32_t u, uint32_t v, uint32_t du,
                    uint32_t dv) {
    const bool uDown = static_cast<int32_t>(du) < 0, vDown = static_cast<int32_t>(dv) < 0;
    if (uDown) {
        if (vDown)
            planeBlocks<true, true, ROWS, PIECE, WIDE>(dst, count, texture, u, v, du, dv);
        else
            planeBlocks<true, false, ROWS, PIECE, WIDE>(dst, count, texture, u, v, du, dv);
    } else {
        if (vDown)
            planeBlocks<false, true, ROWS, PIECE, WIDE>(dst, count, texture, u, v, du, dv);
        else
            planeBlocks<false, false, ROWS, PIECE, WIDE>(dst, count, texture, u, v, du, dv);
    }
}

// How the blocks of a row with these steps along and across the texture
// rows (magnitudes) are read: PLANE_PER_PIXEL when a piece could touch more
// than four rows or the step along is two texels or more. From one texel
// to two a piece spans up to 31 texels of a row: a wide piece.
enum PlaneBlockKind {
    PLANE_PER_PIXEL,
    PLANE_ONE_PIECE_TWO_ROWS,
    PLANE_ONE_PIECE_FOUR_ROWS,
    PLANE_TWO_PIECES_FOUR_ROWS,
    PLANE_WIDE_PIECE_TWO_ROWS,
    PLANE_WIDE_PIECE_FOUR_ROWS
};

PlaneBlockKind planeBlockKind(uint32_t along, uint32_t across) {
    constexpr uint64_t TEXEL = 0x1000000u;
    const uint64_t a = across;
    if (along >= 2 * TEXEL) return PLANE_PER_PIXEL;
    if (along >= TEXEL) {
        if (15 * a < TEXEL) return PLANE_WIDE_PIECE_TWO_ROWS;
        if (15 * a < 3 * TEXEL) return PLANE_WIDE_PIECE_FOUR_ROWS;
        return PLANE_PER_PIXEL;
    }
    if (15 * a < TEXEL) return PLANE_ONE_PIECE_TWO_ROWS;
    if (15 * a < 3 * TEXEL) return PLANE_ONE_PIECE_FOUR_ROWS;
    if (7 * a < 3 * TEXEL) return PLANE_TWO_PIECES_FOUR_ROWS;
    return PLANE_PER_PIXEL;
}

uint32_t magnitude(int32_t d) { return d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d); }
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

bool planeRowReadsTransposed(int32_t du, int32_t dv) {
#if ZOR_TEXELS_SSE2
    const uint32_t uStep = magnitude(du), vStep = magnitude(dv);
    return uStep < vStep && planeBlockKind(vStep, uStep) != PLANE_PER_PIXEL && planeShuffleUsable();
#else
    (void)du;
    (void)dv;
    return false;
#endif
}

void padPlaneTexture(uint8_t* out, const uint8_t* texture, bool transposed) {
    for (int32_t r = 0; r < PLANE_PADDED_ROWS; r++) {
        for (int32_t c = 0; c < PLANE_PITCH; c++) {
            const int32_t v = (transposed ? c : r) & 0xFF, u = (transposed ? r : c) & 0xFF;
            out[r * PLANE_PITCH + c] = texture[v * 256 + u];
        }
    }
}

bool planeSpansShuffled() {
#if ZOR_TEXELS_SSE2
    return planeShuffleUsable();
#else
    return false;
#endif
}

void fillPlaneSpan(const uint8_t* texture, const uint8_t* padded, const uint8_t* paddedTransposed, uint8_t* dst,
                   int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv) {
#if ZOR_TEXELS_SSE2
    if (count >= PLANE_BLOCK && padded != nullptr && planeShuffleUsable()) {
        const uint32_t uStep = magnitude(du), vStep = magnitude(dv);
        // Rows of the texture along u, or of its transposed copy along v.
        const bool alongU = uStep >= vStep || paddedTransposed == nullptr;
        const uint8_t* t = alongU ? padded : paddedTransposed;
        const uint32_t a = static_cast<uint32_t>(alongU ? u : v), b = static_cast<uint32_t>(alongU ? v : u);
        const uint32_t da = static_cast<uint32_t>(alongU ? du : dv), db = static_cast<uint32_t>(alongU ? dv : du);
        switch (alongU ? planeBlockKind(uStep, vStep) : planeBlockKind(vStep, uStep)) {
            case PLANE_ONE_PIECE_TWO_ROWS: planeBlocksFor<2, 16>(dst, count, t, a, b, da, db); return;
            case PLANE_ONE_PIECE_FOUR_ROWS: planeBlocksFor<4, 16>(dst, count, t, a, b, da, db); return;
            case PLANE_TWO_PIECES_FOUR_ROWS: planeBlocksFor<4, 8>(dst, count, t, a, b, da, db); return;
            case PLANE_WIDE_PIECE_TWO_ROWS: planeBlocksFor<2, 16, true>(dst, count, t, a, b, da, db); return;
            case PLANE_WIDE_PIECE_FOUR_ROWS: planeBlocksFor<4, 16, true>(dst, count, t, a, b, da, db); return;
            default: break;
        }
    }
#else
    (void)padded;
    (void)paddedTransposed;
#endif
    fillSpanTexturedFrom(texture, dst, count, u, v, du, dv);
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
