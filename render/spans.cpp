// Span drawing: triangle gradients, the affine texel loop, byte arithmetic on
// pixels, and the shade-band queue applied after the planes.
#include "render/spans.h"

#include <array>
#include <cstring>

#include "render/coverage.h"
#include "render/drawlist.h"
#include "render/fixedpoint.h"

// The vector texel loop and the byte fills where the compiler targets SSE2:
// every x86-64, and WebAssembly with 128-bit SIMD, whose SSE2 header maps
// these lanes onto its own. The shuffled plane spans need byte shuffles and
// blends: with AVX2, checked at run time, on x86 (and not where the compiler
// leaves the stack short of the 32 bytes AVX spills need: MinGW), or in
// 128-bit halves where the compiler targets SSE4.1 (WebAssembly SIMD). The
// plain loops elsewhere. All compute the same texels.
#if defined(__SSE2__)
#define ZOR_TEXELS_SSE2 1
#include <emmintrin.h>
#else
#define ZOR_TEXELS_SSE2 0
#endif
#if ZOR_TEXELS_SSE2 && (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define ZOR_PLANES_AVX2 1
#define ZOR_PLANES_SSE41 0
#define ZOR_PLANE_TARGET __attribute__((target("avx2")))
#include <immintrin.h>
#elif ZOR_TEXELS_SSE2 && defined(__SSE4_1__)
#define ZOR_PLANES_AVX2 0
#define ZOR_PLANES_SSE41 1
#define ZOR_PLANE_TARGET
#include <smmintrin.h>
#if defined(__wasm_simd128__)
// WebAssembly SIMD's own lane operations, for the plane blocks written in
// them beside the SSE4.1 header's (whose byte shuffle and blend take more
// operations each); the benchmark zor-plane-lanes-simd sets the two side by
// side. Measured equal under Node.js, the game keeps the header's, which it
// shares with the x86 builds.
#define ZOR_PLANES_WASM 1
#include <wasm_simd128.h>
#endif
#else
#define ZOR_PLANES_AVX2 0
#define ZOR_PLANES_SSE41 0
#endif
#ifndef ZOR_PLANES_WASM
#define ZOR_PLANES_WASM 0
#endif

bool planeBlocksInWasmLanes = false;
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

#if ZOR_PLANES_AVX2 || ZOR_PLANES_SSE41
bool planeShuffleUsable() {
#if ZOR_PLANES_AVX2
    static const bool usable = __builtin_cpu_supports("avx2");
    return usable;
#else
    return true;
#endif
}

// Planes are mostly magnified. Where u steps by less than a texel a pixel,
// PIECE pixels lie within PIECE texels of a texture row; where v steps by
// so little that they cross at most ROWS - 1 row boundaries, their texels
// are picked out of ROWS pieces of texture rows by byte shuffles instead of
// a load a pixel. A block of sixteen pixels is one piece of 16 or two of 8
// (which cross fewer rows each); where u steps by one texel to two, one wide
// piece of 32 texels.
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

// A piece of PIECE pixels from s, t: its first texel and the row of the
// layout it starts on. The padding repeats the first columns and rows: no
// piece wraps. In a sheared layout (SHEAR 1: row w = v - u, -1: w = v + u)
// vDown says that w steps down. A pixel's row there is the difference (the
// sum) of the whole parts of v and u, which is the whole part of w or one
// more (one less): a piece starts on the row of its least w, one lower for
// the sum.
struct PlanePiece {
    const uint8_t* texels;
    uint32_t row;
};

template <bool uDown, bool vDown, int32_t PIECE, int32_t SHEAR>
inline PlanePiece pieceAt(const uint8_t* texture, uint32_t s, uint32_t t, uint32_t du, uint32_t dv) {
    const uint32_t last = PIECE - 1;
    const uint32_t column = (uDown ? s + last * du : s) >> 24;
    uint32_t row;
    if constexpr (SHEAR == 0) {
        row = (vDown ? t + last * dv : t) >> 24;
    } else {
        const uint32_t k = vDown ? last : 0, a = s + k * du, b = t + k * dv;
        row = SHEAR > 0 ? (b - a) >> 24 : (((b + a) >> 24) - 1) & 0xFF;
    }
    return {texture + row * PLANE_PITCH + column, row};
}

// The row offsets of a block's pixels in a sheared layout from its u and
// v bytes, less the start rows of its pieces.
template <int32_t SHEAR>
ZOR_PLANE_TARGET inline __m128i shearedRows(__m128i uBytes, __m128i vBytes, __m128i starts) {
    return _mm_sub_epi8(SHEAR > 0 ? _mm_sub_epi8(vBytes, uBytes) : _mm_add_epi8(vBytes, uBytes), starts);
}

// A block's pieces of texture rows (second the same as piece unless PIECE
// is 8) and the offsets of its pixels in them (uoff, voff).
struct BlockPieces {
    const uint8_t* piece;
    const uint8_t* second;
    __m128i uoff, voff;
};

// The pieces of sixteen pixels of a padded texture from the start bu, bv,
// given the top bytes of their u and v in pixel order and those less the
// first bytes of their pieces (uoff, voff).
template <bool uDown, bool vDown, int32_t PIECE, int32_t SHEAR>
ZOR_PLANE_TARGET inline BlockPieces blockPieces(const uint8_t* texture, __m128i uBytes, __m128i vBytes, __m128i uoff,
                                                __m128i voff, uint32_t bu, uint32_t bv, uint32_t du, uint32_t dv) {
    const auto start = pieceAt<uDown, vDown, PIECE, SHEAR>(texture, bu, bv, du, dv);
    BlockPieces b{start.texels, start.texels, uoff, voff};
    if constexpr (PIECE == 8) {
        // The second piece's bytes sit in the high half of each row read.
        b.uoff = _mm_add_epi8(uoff, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
        const auto next = pieceAt<uDown, vDown, PIECE, SHEAR>(texture, bu + 8 * du, bv + 8 * dv, du, dv);
        b.second = next.texels;
        if constexpr (SHEAR != 0) {
            b.voff = shearedRows<SHEAR>(uBytes, vBytes,
                                        _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(start.row)),
                                                           _mm_set1_epi8(static_cast<char>(next.row))));
        }
    } else if constexpr (SHEAR != 0) {
        b.voff = shearedRows<SHEAR>(uBytes, vBytes, _mm_set1_epi8(static_cast<char>(start.row)));
    }
    return b;
}

// Sixteen pixels of a padded texture from the start bu, bv (see blockPieces).
template <bool uDown, bool vDown, int32_t ROWS, int32_t PIECE, bool WIDE, int32_t SHEAR>
ZOR_PLANE_TARGET inline void planeBlockOf(uint8_t* out, const uint8_t* texture, __m128i uBytes, __m128i vBytes,
                                          __m128i uoff, __m128i voff, uint32_t bu, uint32_t bv, uint32_t du,
                                          uint32_t dv) {
    const BlockPieces b = blockPieces<uDown, vDown, PIECE, SHEAR>(texture, uBytes, vBytes, uoff, voff, bu, bv, du, dv);
    const uint8_t* piece = b.piece;
    const uint8_t* second = b.second;
    uoff = b.uoff;
    voff = b.voff;
    auto rowPieces = [=](int32_t r) ZOR_PLANE_TARGET {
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
    auto rowTexels = [&](int32_t r) ZOR_PLANE_TARGET {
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

#if ZOR_PLANES_AVX2
// The block from the lanes of its accumulators: lanes of ua hold pixels 0-3
// and 8-11, of ub 4-7 and 12-15, so that the packs leave the bytes in pixel
// order.
template <bool uDown, bool vDown, int32_t ROWS, int32_t PIECE, bool WIDE, int32_t SHEAR>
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
    planeBlockOf<uDown, vDown, ROWS, PIECE, WIDE, SHEAR>(
        out, texture, _mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1),
        _mm256_castsi256_si128(offsets), _mm256_extracti128_si256(offsets, 1), bu, bv, du, dv);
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

template <bool uDown, bool vDown, int32_t ROWS, int32_t PIECE, bool WIDE, int32_t SHEAR>
__attribute__((target("avx2"))) inline void planeBlockPair(uint8_t* out, const uint8_t* texture,
                                                           const PlanePairLanes& ul, const PlanePairLanes& vl,
                                                           uint32_t bu, uint32_t bv, uint32_t du, uint32_t dv) {
    static constexpr std::array<char, 32> uStarts = pieceStarts<uDown, uDown, PIECE>();
    static constexpr std::array<char, 32> vStarts = pieceStarts<vDown, vDown, PIECE>();
    const __m256i uBytes = planePairBytes(ul), vBytes = planePairBytes(vl);
    __m256i uoff = _mm256_sub_epi8(
        uBytes, _mm256_shuffle_epi8(uBytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(uStarts.data()))));
    const uint32_t su = bu + 16 * du, sv = bv + 16 * dv;
    const auto pa = pieceAt<uDown, vDown, PIECE, SHEAR>(texture, bu, bv, du, dv);
    const auto pc = pieceAt<uDown, vDown, PIECE, SHEAR>(texture, su, sv, du, dv);
    auto pb = pa, pd = pc;
    if constexpr (PIECE == 8) {
        // The second piece of each block in the high half of each row read.
        uoff = _mm256_add_epi8(uoff, _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
        pb = pieceAt<uDown, vDown, PIECE, SHEAR>(texture, bu + 8 * du, bv + 8 * dv, du, dv);
        pd = pieceAt<uDown, vDown, PIECE, SHEAR>(texture, su + 8 * du, sv + 8 * dv, du, dv);
    }
    __m256i voff;
    if constexpr (SHEAR == 0) {
        voff = _mm256_sub_epi8(vBytes, _mm256_shuffle_epi8(vBytes, _mm256_loadu_si256(
                                                                       reinterpret_cast<const __m256i*>(vStarts.data()))));
    } else {
        constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;
        const __m256i starts =
            _mm256_setr_epi64x(static_cast<int64_t>(pa.row * EVERY_BYTE), static_cast<int64_t>(pb.row * EVERY_BYTE),
                               static_cast<int64_t>(pc.row * EVERY_BYTE), static_cast<int64_t>(pd.row * EVERY_BYTE));
        voff = _mm256_sub_epi8(SHEAR > 0 ? _mm256_sub_epi8(vBytes, uBytes) : _mm256_add_epi8(vBytes, uBytes), starts);
    }
    const uint8_t *a = pa.texels, *b = pb.texels, *c = pc.texels, *d = pd.texels;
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
template <bool uDown, bool vDown, int32_t ROWS, int32_t PIECE, bool WIDE, int32_t SHEAR>
__attribute__((target("avx2"))) void planeBlocks(uint8_t* dst, int32_t count, const uint8_t* texture, uint32_t u,
                                                 uint32_t v, uint32_t du, uint32_t dv) {
    int32_t i = 0;
    uint32_t bu = u, bv = v;
    if (count >= 2 * PLANE_BLOCK) {
        PlanePairLanes ul = planePairLanes(u, du), vl = planePairLanes(v, dv);
        const __m256i uStep = _mm256_set1_epi32(static_cast<int32_t>(32 * du));
        const __m256i vStep = _mm256_set1_epi32(static_cast<int32_t>(32 * dv));
        for (; i + 2 * PLANE_BLOCK <= count; i += 2 * PLANE_BLOCK) {
            planeBlockPair<uDown, vDown, ROWS, PIECE, WIDE, SHEAR>(dst + i, texture, ul, vl, bu, bv, du, dv);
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
        planeBlock<uDown, vDown, ROWS, PIECE, WIDE, SHEAR>(dst + i, texture, ua, ub, va, vb, bu, bv, du, dv);
        i += PLANE_BLOCK;
    }
    if (i < count) {
        const uint32_t last = static_cast<uint32_t>(count - PLANE_BLOCK);
        bu = u + last * du;
        bv = v + last * dv;
        planeLanes(bu, du, ua, ub);
        planeLanes(bv, dv, va, vb);
        planeBlock<uDown, vDown, ROWS, PIECE, WIDE, SHEAR>(dst + last, texture, ua, ub, va, vb, bu, bv, du, dv);
    }
    _mm256_zeroupper();
}
#else
// The top bytes of sixteen pixels of one coordinate from s stepping by d, in
// pixel order, with the same 32-bit wrapping sums as the plain loop.
inline __m128i planeBytes(uint32_t s, uint32_t d) {
    const __m128i step = _mm_set1_epi32(static_cast<int32_t>(d)), four = _mm_slli_epi32(step, 2);
    const __m128i a =
        _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(s)), _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), step));
    const __m128i b = _mm_add_epi32(a, four), c = _mm_add_epi32(b, four), e = _mm_add_epi32(c, four);
    return _mm_packus_epi16(_mm_packs_epi32(_mm_srli_epi32(a, 24), _mm_srli_epi32(b, 24)),
                            _mm_packs_epi32(_mm_srli_epi32(c, 24), _mm_srli_epi32(e, 24)));
}

#if ZOR_PLANES_WASM
// The block of planeBlockOf in WebAssembly's lanes. A swizzle gives 0 for
// an index of 16 or more: each pixel's index is its offset in its piece
// plus ROW_SPAN times its row, so that, less ROW_SPAN times r, it is in a
// piece's range on row r only; the rows are merged with ors instead of
// blends. (A wide piece is two reads of 16 texels a row.)
template <bool uDown, bool vDown, int32_t ROWS, int32_t PIECE, bool WIDE, int32_t SHEAR>
inline void planeBlockInLanes(uint8_t* out, const uint8_t* texture, v128_t uBytes, v128_t vBytes, v128_t uoff,
                              v128_t voff, uint32_t bu, uint32_t bv, uint32_t du, uint32_t dv) {
    constexpr int32_t ROW_SPAN = WIDE ? 32 : 16;
    const BlockPieces b = blockPieces<uDown, vDown, PIECE, SHEAR>(texture, uBytes, vBytes, uoff, voff, bu, bv, du, dv);
    const uint8_t* piece = b.piece;
    const uint8_t* second = b.second;
    auto rowPieces = [=](int32_t o) {
        if constexpr (PIECE == 8) {
            return wasm_v128_load64_lane(second + o, wasm_v128_load64_zero(piece + o), 1);
        } else {
            return wasm_v128_load(piece + o);
        }
    };
    const v128_t index = wasm_i8x16_add(b.uoff, wasm_i8x16_shl(b.voff, WIDE ? 5 : 4));
    v128_t texels = wasm_i64x2_const(0, 0);
    for (int32_t r = 0; r < ROWS; r++) {
        const v128_t at = wasm_i8x16_sub(index, wasm_i8x16_splat(static_cast<int8_t>(ROW_SPAN * r)));
        const int32_t o = r * PLANE_PITCH;
        texels = wasm_v128_or(texels, wasm_i8x16_swizzle(rowPieces(o), at));
        if constexpr (WIDE) {
            const v128_t right = wasm_i8x16_sub(at, wasm_i8x16_splat(16));
            texels = wasm_v128_or(texels, wasm_i8x16_swizzle(rowPieces(o + 16), right));
        }
    }
    wasm_v128_store(out, texels);
}
#endif

// count >= PLANE_BLOCK pixels a block at a time; the last block is placed
// over the last sixteen pixels, which rewrites some with the same texels.
template <bool uDown, bool vDown, int32_t ROWS, int32_t PIECE, bool WIDE, int32_t SHEAR>
void planeBlocks(uint8_t* dst, int32_t count, const uint8_t* texture, uint32_t u, uint32_t v, uint32_t du,
                 uint32_t dv) {
    static constexpr std::array<char, 32> starts = pieceStarts<uDown, vDown, PIECE>();
    const __m128i uFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts.data()));
    const __m128i vFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts.data() + 16));
    auto block = [&](int32_t i) {
        const uint32_t bu = u + static_cast<uint32_t>(i) * du, bv = v + static_cast<uint32_t>(i) * dv;
        const __m128i uBytes = planeBytes(bu, du), vBytes = planeBytes(bv, dv);
#if ZOR_PLANES_WASM
        if (planeBlocksInWasmLanes) {
            planeBlockInLanes<uDown, vDown, ROWS, PIECE, WIDE, SHEAR>(
                dst + i, texture, uBytes, vBytes, wasm_i8x16_sub(uBytes, wasm_i8x16_swizzle(uBytes, uFirst)),
                wasm_i8x16_sub(vBytes, wasm_i8x16_swizzle(vBytes, vFirst)), bu, bv, du, dv);
            return;
        }
#endif
        planeBlockOf<uDown, vDown, ROWS, PIECE, WIDE, SHEAR>(
            dst + i, texture, uBytes, vBytes, _mm_sub_epi8(uBytes, _mm_shuffle_epi8(uBytes, uFirst)),
            _mm_sub_epi8(vBytes, _mm_shuffle_epi8(vBytes, vFirst)), bu, bv, du, dv);
    };
    int32_t i = 0;
    for (; i + PLANE_BLOCK <= count; i += PLANE_BLOCK) block(i);
    if (i < count) block(count - PLANE_BLOCK);
}
#endif

// The rows of a sheared layout step by w = v - u or v + u: SHEAR 1 or -1.
template <int32_t ROWS, int32_t PIECE, bool WIDE = false, int32_t SHEAR = 0>
void planeBlocksFor(uint8_t* dst, int32_t count, const uint8_t* texture, uint32_t u, uint32_t v, uint32_t du,
                    uint32_t dv) {
    const uint32_t across = SHEAR == 0 ? dv : SHEAR > 0 ? dv - du : dv + du;
    const bool uDown = static_cast<int32_t>(du) < 0, vDown = static_cast<int32_t>(across) < 0;
    if (uDown) {
        if (vDown)
            planeBlocks<true, true, ROWS, PIECE, WIDE, SHEAR>(dst, count, texture, u, v, du, dv);
        else
            planeBlocks<true, false, ROWS, PIECE, WIDE, SHEAR>(dst, count, texture, u, v, du, dv);
    } else {
        if (vDown)
            planeBlocks<false, true, ROWS, PIECE, WIDE, SHEAR>(dst, count, texture, u, v, du, dv);
        else
            planeBlocks<false, false, ROWS, PIECE, WIDE, SHEAR>(dst, count, texture, u, v, du, dv);
    }
}

// How the blocks of a row with these steps along and across the rows of its
// layout (magnitudes) are read, fastest first. From one texel to two a piece
// spans up to 31 texels of a row: a wide piece. Six rows serve where along
// and across differ too much for the sheared layouts, which add a row to
// every piece (see pieceAt), to do better. PLANE_PER_PIXEL where a piece
// could touch more rows or the step along is two texels or more.
enum PlaneBlockKind {
    PLANE_ONE_PIECE_TWO_ROWS,
    PLANE_WIDE_PIECE_TWO_ROWS,
    PLANE_ONE_PIECE_FOUR_ROWS,
    PLANE_WIDE_PIECE_FOUR_ROWS,
    PLANE_ONE_PIECE_SIX_ROWS,
    PLANE_WIDE_PIECE_SIX_ROWS,
    PLANE_TWO_PIECES_FOUR_ROWS,
    PLANE_TWO_PIECES_SIX_ROWS,
    PLANE_PER_PIXEL
};

PlaneBlockKind planeBlockKind(uint64_t along, uint64_t a, bool sheared) {
    constexpr uint64_t TEXEL = 0x1000000u;
    // Rows a piece of 16 (8) pixels may cross and still touch only four.
    const uint64_t four = sheared ? 2 * TEXEL : 3 * TEXEL;
    if (along >= 2 * TEXEL) return PLANE_PER_PIXEL;
    if (along >= TEXEL) {
        if (15 * a < TEXEL && !sheared) return PLANE_WIDE_PIECE_TWO_ROWS;
        if (15 * a < four) return PLANE_WIDE_PIECE_FOUR_ROWS;
        if (15 * a < 5 * TEXEL && !sheared) return PLANE_WIDE_PIECE_SIX_ROWS;
        return PLANE_PER_PIXEL;
    }
    if (15 * a < TEXEL && !sheared) return PLANE_ONE_PIECE_TWO_ROWS;
    if (15 * a < four) return PLANE_ONE_PIECE_FOUR_ROWS;
    if (15 * a < 5 * TEXEL && !sheared) return PLANE_ONE_PIECE_SIX_ROWS;
    if (7 * a < four) return PLANE_TWO_PIECES_FOUR_ROWS;
    if (7 * a < 5 * TEXEL && !sheared) return PLANE_TWO_PIECES_SIX_ROWS;
    return PLANE_PER_PIXEL;
}

uint64_t magnitude(int64_t d) { return static_cast<uint64_t>(d < 0 ? -d : d); }

struct PlaneChoice {
    PlaneLayout layout;
    PlaneBlockKind kind;
};

// The layout and kind of blocks for a row: along u, or along v where v
// steps more, unless one of the sheared layouts (w = v - u where u and v
// step the same way, v + u where not) gives faster blocks. Only layouts
// present (all when layouts is null) are chosen.
PlaneChoice planeChoice(int32_t du, int32_t dv, const uint8_t* const* layouts) {
    auto present = [layouts](PlaneLayout l) { return layouts == nullptr || layouts[l] != nullptr; };
    const uint64_t uStep = magnitude(du), vStep = magnitude(dv);
    PlaneChoice c{PLANE_ALONG_U, planeBlockKind(uStep, vStep, false)};
    if (uStep < vStep && present(PLANE_ALONG_V)) c = {PLANE_ALONG_V, planeBlockKind(vStep, uStep, false)};
    if (c.kind >= PLANE_ONE_PIECE_SIX_ROWS) {
        const bool same = (du < 0) == (dv < 0);
        const PlaneChoice sheared{same ? PLANE_SHEARED_UP : PLANE_SHEARED_DOWN,
                                  planeBlockKind(uStep, magnitude(same ? int64_t{dv} - du : int64_t{dv} + du), true)};
        if (sheared.kind < c.kind && present(sheared.layout)) c = sheared;
    }
    if (!present(c.layout)) c.kind = PLANE_PER_PIXEL;
    return c;
}

template <int32_t SHEAR>
void planeBlocksOfKind(PlaneBlockKind kind, uint8_t* dst, int32_t count, const uint8_t* t, uint32_t a, uint32_t b,
                       uint32_t da, uint32_t db) {
    switch (kind) {
        case PLANE_ONE_PIECE_TWO_ROWS: planeBlocksFor<2, 16, false, SHEAR>(dst, count, t, a, b, da, db); return;
        case PLANE_ONE_PIECE_FOUR_ROWS: planeBlocksFor<4, 16, false, SHEAR>(dst, count, t, a, b, da, db); return;
        case PLANE_TWO_PIECES_FOUR_ROWS: planeBlocksFor<4, 8, false, SHEAR>(dst, count, t, a, b, da, db); return;
        case PLANE_ONE_PIECE_SIX_ROWS: planeBlocksFor<6, 16, false, SHEAR>(dst, count, t, a, b, da, db); return;
        case PLANE_WIDE_PIECE_SIX_ROWS: planeBlocksFor<6, 16, true, SHEAR>(dst, count, t, a, b, da, db); return;
        case PLANE_TWO_PIECES_SIX_ROWS: planeBlocksFor<6, 8, false, SHEAR>(dst, count, t, a, b, da, db); return;
        case PLANE_WIDE_PIECE_TWO_ROWS: planeBlocksFor<2, 16, true, SHEAR>(dst, count, t, a, b, da, db); return;
        case PLANE_WIDE_PIECE_FOUR_ROWS: planeBlocksFor<4, 16, true, SHEAR>(dst, count, t, a, b, da, db); return;
        case PLANE_PER_PIXEL: return;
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

PlaneLayout planeRowLayout(int32_t du, int32_t dv) {
#if ZOR_PLANES_AVX2 || ZOR_PLANES_SSE41
    if (planeShuffleUsable()) return planeChoice(du, dv, nullptr).layout;
#endif
    (void)du;
    (void)dv;
    return PLANE_ALONG_U;
}

void padPlaneTexture(uint8_t* out, const uint8_t* texture, PlaneLayout layout) {
    for (int32_t r = 0; r < PLANE_PADDED_ROWS; r++) {
        for (int32_t c = 0; c < PLANE_PITCH; c++) {
            const int32_t w = r & 0xFF, x = c & 0xFF;
            int32_t u = x, v = w;
            if (layout == PLANE_ALONG_V) u = w, v = x;
            if (layout == PLANE_SHEARED_UP) v = (w + x) & 0xFF;
            if (layout == PLANE_SHEARED_DOWN) v = (w - x) & 0xFF;
            out[r * PLANE_PITCH + c] = texture[v * 256 + u];
        }
    }
}

bool planeSpansShuffled() {
#if ZOR_PLANES_AVX2 || ZOR_PLANES_SSE41
    return planeShuffleUsable();
#else
    return false;
#endif
}

void fillPlaneSpan(const uint8_t* texture, const uint8_t* const* layouts, uint8_t* dst, int32_t count, int32_t u,
                   int32_t v, int32_t du, int32_t dv) {
#if ZOR_PLANES_AVX2 || ZOR_PLANES_SSE41
    if (count >= PLANE_BLOCK && layouts != nullptr && planeShuffleUsable()) {
        const PlaneChoice c = planeChoice(du, dv, layouts);
        const uint8_t* t = layouts[c.layout];
        const uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
        const uint32_t ud = static_cast<uint32_t>(du), vd = static_cast<uint32_t>(dv);
        switch (c.layout) {
            case PLANE_ALONG_U: planeBlocksOfKind<0>(c.kind, dst, count, t, uu, vv, ud, vd); break;
            case PLANE_ALONG_V: planeBlocksOfKind<0>(c.kind, dst, count, t, vv, uu, vd, ud); break;
            case PLANE_SHEARED_UP: planeBlocksOfKind<1>(c.kind, dst, count, t, uu, vv, ud, vd); break;
            default: planeBlocksOfKind<-1>(c.kind, dst, count, t, uu, vv, ud, vd); break;
        }
        if (c.kind != PLANE_PER_PIXEL) return;
    }
#else
    (void)layouts;
#endif
    fillSpanTexturedFrom(texture, dst, count, u, v, du, dv);
}

// The words of addToBytes and fillBytes four at a time where the vector
// loops are built: lanes are the same little-endian 32-bit words.
void addToBytes(uint8_t* dst, int32_t count, int32_t value) {
    if (count <= 0) return;
    const uint32_t word = static_cast<uint32_t>(value);
    const uint8_t low = static_cast<uint8_t>(word);
    int32_t i = 0;
    for (; i < (count & 3); i++) dst[i] = static_cast<uint8_t>(dst[i] + low);
#if ZOR_TEXELS_SSE2
    const __m128i add = _mm_set1_epi32(value);
    for (; i + 16 <= count; i += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), add));
    }
#endif
    for (; i < count; i += 4) storeWord(dst + i, loadWord(dst + i) + word);
}

void fillBytes(uint8_t* dst, int32_t count, int32_t value) {
    if (count <= 0) return;
    const uint32_t word = static_cast<uint32_t>(value);
    int32_t i = 0;
    for (; i < (count & 3); i++) dst[i] = static_cast<uint8_t>(word);
#if ZOR_TEXELS_SSE2
    const __m128i fill = _mm_set1_epi32(value);
    for (; i + 16 <= count; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), fill);
#endif
    for (; i < count; i += 4) storeWord(dst + i, word);
}

void resetShadeBands() { shadeBandCount = 0; }

void applyShadeBands() {
    if (!frameDrawable()) return;
    for (int32_t i = 0; i < shadeBandCount && i < SHADE_BAND_CAPACITY; i++) {
        addToBytes(shadeBands[i].start, shadeBands[i].length, shadeBands[i].shade);
    }
}
