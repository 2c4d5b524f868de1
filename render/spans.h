// Span drawing: the affine texel loop, byte arithmetic and shade bands.
#pragma once
#include <cstdint>

#include "render/camera.h"
#include "render/fixedpoint.h"

constexpr int32_t SHADE_BAND_CAPACITY = 8192;

// Texture u and v of the triangle being filled, in 8.24 fixed point (one
// texel = 2^24), as planes over the screen: u(x, y) = uBase + dudx x + dudy y.
struct TriangleGradients {
    float dudx, dudy, uBase;
    float dvdx, dvdy, vBase;
    int32_t dudxStep, dvdxStep;  // dudx and dvdx truncated: the per-pixel steps
};

// A span whose bytes get shade added once the planes are drawn.
struct ShadeBand {
    uint8_t* start;
    int32_t shade;
    int32_t length;
};

extern TriangleGradients gradients;
extern bool gradientsReady;
extern ShadeBand shadeBands[SHADE_BAND_CAPACITY];
extern int32_t shadeBandCount;

// Makes v1, v2, v3 (item order, v1 topmost) the triangle the spans belong to
// and marks its gradients as not yet computed.
void setCurrentTriangle(const ProjectedVertex& v1, const ProjectedVertex& v2, const ProjectedVertex& v3);
// Computes the gradients of the current triangle and sets gradientsReady.
// Called on the first row with a free pixel, so hidden triangles never pay.
void setupGradients();
// The 8.24 texture coordinates of pixel (x, y) of a triangle with gradients
// g: where its span starting at x begins.
inline void triangleSpanStart(const TriangleGradients& g, int32_t x, int32_t y, int32_t& u, int32_t& v) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    u = truncLow32(g.dudx * fx + g.dudy * fy + g.uBase);
    v = truncLow32(g.dvdx * fx + g.dvdy * fy + g.vBase);
}
// Queues [x0, x1) of row with currentShade; a full queue drops the band.
void queueShadeBand(uint8_t* row, int32_t x0, int32_t x1);

// count texels of currentTexture into dst: texel (bits 24..31 of v, bits 24..31
// of u) per pixel, then u += du and v += dv with 32-bit wrapping.
void fillSpanTextured(uint8_t* dst, int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv);
// The same with the texture given, not null.
void fillSpanTexturedFrom(const uint8_t* texture, uint8_t* dst, int32_t count, int32_t u, int32_t v, int32_t du,
                          int32_t dv);
// Plane textures as the shuffled plane spans read them: 256 + 6 rows of
// 256 + 32 texels, the first rows and columns repeated after the last so
// that no piece of up to 32 texels and six rows wraps.
constexpr int32_t PLANE_PITCH = 256 + 32;
constexpr int32_t PLANE_PADDED_ROWS = 256 + 6;
constexpr int32_t PLANE_PADDED_BYTES = PLANE_PITCH * PLANE_PADDED_ROWS;
// How a padded plane texture is laid out: rows along u (row v holds the
// texels of row v), along v (transposed: row u holds column u), or sheared
// so that a diagonal line of texels lies along a row: row w holds the texel
// at u, v = w + u (sheared up) or v = w - u (sheared down) in column u.
enum PlaneLayout { PLANE_ALONG_U, PLANE_ALONG_V, PLANE_SHEARED_UP, PLANE_SHEARED_DOWN, PLANE_LAYOUTS };
// Lays a 256 x 256 texture out padded into out.
void padPlaneTexture(uint8_t* out, const uint8_t* texture, PlaneLayout layout);
// Where the WebAssembly SIMD build reads them, its blocks in WebAssembly's
// own lane operations (true) or through the SSE4.1 header's (false, the
// game's), for the benchmark that sets the two side by side; no effect
// elsewhere.
extern bool planeBlocksInWasmLanes;
// True when fillPlaneSpan reads padded textures at all on this processor.
bool planeSpansShuffled();
// The layout fillPlaneSpan reads for a row with these steps when it has
// them all (PLANE_ALONG_U also where it reads none).
PlaneLayout planeRowLayout(int32_t du, int32_t dv);
// The same texels for a plane's row, from texture or, faster where the steps
// are small, from its padded layouts (PLANE_LAYOUTS of them, any null).
void fillPlaneSpan(const uint8_t* texture, const uint8_t* const* layouts, uint8_t* dst, int32_t count, int32_t u,
                   int32_t v, int32_t du, int32_t dv);
// The same texels one pixel at a time, for spans too short for the vector
// loop to pay; texture is not null.
inline void fillShortSpanTextured(uint8_t* dst, int32_t count, const uint8_t* texture, uint32_t u, uint32_t v,
                                  uint32_t du, uint32_t dv) {
    for (int32_t i = 0; i < count; i++) {
        dst[i] = texture[((v >> 16) & 0xFF00u) | (u >> 24)];
        u += du;
        v += dv;
    }
}
// fillShortSpanTextured and then addToBytes(dst, count, shade) in one pass:
// the first count mod 4 texels get the low byte of shade added, the others
// are put together four at a time into little-endian words that get shade
// added.
inline void fillShortSpanShaded(uint8_t* dst, int32_t count, const uint8_t* texture, uint32_t u, uint32_t v,
                                uint32_t du, uint32_t dv, int32_t shade) {
    const uint32_t word = static_cast<uint32_t>(shade);
    auto texel = [&]() {
        const uint32_t t = texture[((v >> 16) & 0xFF00u) | (u >> 24)];
        u += du;
        v += dv;
        return t;
    };
    int32_t i = 0;
    for (; i < (count & 3); i++) dst[i] = static_cast<uint8_t>(texel() + word);
    for (; i < count; i += 4) {
        uint32_t w = texel();
        w |= texel() << 8;
        w |= texel() << 16;
        w |= texel() << 24;
        w += word;
        dst[i] = static_cast<uint8_t>(w);
        dst[i + 1] = static_cast<uint8_t>(w >> 8);
        dst[i + 2] = static_cast<uint8_t>(w >> 16);
        dst[i + 3] = static_cast<uint8_t>(w >> 24);
    }
}
// The first count mod 4 bytes get the low byte of value added, the rest are
// taken as 32-bit little-endian words that get value added (k * 0x01010101
// moves every byte by k).
void addToBytes(uint8_t* dst, int32_t count, int32_t value);
// Stores value in the same pattern (pass one byte repeated four times).
void fillBytes(uint8_t* dst, int32_t count, int32_t value);
void resetShadeBands();
// Adds every queued band's shade to its bytes, in queue order.
void applyShadeBands();
