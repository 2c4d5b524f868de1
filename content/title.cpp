// Title pictures laid over the finished frame: each texel above the fade
// level brightens the pixel under it.
#include "content/title.h"

#include "content/assets.h"
#include "core/requests.h"
#include "render/framebuffer.h"

// Sixteen pixels at a time where the compiler targets x86 with SSE2; the
// plain loop elsewhere (the Windows and web builds, other processors).
#if defined(__SSE2__) && !defined(_WIN32)
#define ZOR_TITLE_SSE2 1
#include <emmintrin.h>
#else
#define ZOR_TITLE_SSE2 0
#endif

namespace {
// pixel += texel - level where the texel is at least level, else nothing:
// the unsigned saturating difference is 0 exactly for the texels below it.
inline uint8_t addAboveLevel(uint8_t pixel, uint8_t texel, uint8_t level) {
    uint8_t lift = static_cast<uint8_t>(texel > level ? texel - level : 0);
    return static_cast<uint8_t>(pixel + lift);
}

void addRowAboveLevel(uint8_t* line, const uint8_t* texels, int32_t count, uint8_t level) {
    int32_t c = 0;
#if ZOR_TITLE_SSE2
    const __m128i levels = _mm_set1_epi8(static_cast<char>(level));
    for (; c + 16 <= count; c += 16) {
        __m128i lift = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + c)), levels);
        __m128i* out = reinterpret_cast<__m128i*>(line + c);
        _mm_storeu_si128(out, _mm_add_epi8(_mm_loadu_si128(out), lift));
    }
#endif
    for (; c < count; c++) line[c] = addAboveLevel(line[c], texels[c], level);
}
}  // namespace

void drawTitleImage(const uint8_t* picture, int32_t column, int32_t row, int32_t level) {
    if (frameBuffer.pixels == nullptr || picture == nullptr) return;
    if (level == 0) level = 1;
    // Texels are bytes: a level above 255 (or negative, compared unsigned)
    // lets none of them through.
    if (static_cast<uint32_t>(level) > 255u) return;
    const uint8_t threshold = static_cast<uint8_t>(level);
    // Clip the picture to the frame: a view smaller than the picture shows
    // its middle part.
    int32_t r0 = row < 0 ? -row : 0;
    int32_t c0 = column < 0 ? -column : 0;
    int32_t r1 = frameBuffer.height - row;
    int32_t c1 = frameBuffer.width - column;
    if (r1 > TEXTURE_SIDE) r1 = TEXTURE_SIDE;
    if (c1 > TEXTURE_SIDE) c1 = TEXTURE_SIDE;
    if (c0 >= c1) return;
    for (int32_t r = r0; r < r1; r++) {
        // Every pixel written lies inside the frame: c0 <= c < c1.
        uint8_t* line = frameBuffer.pixels + (row + r) * frameBuffer.pitch + column;
        addRowAboveLevel(line + c0, picture + r * TEXTURE_SIDE + c0, c1 - c0, threshold);
    }
}

void drawRequestedTitle() {
    if (titleRequest.picture == 0) return;
    drawTitleImage(textureImages[titleRequest.picture], (frameBuffer.width - TEXTURE_SIDE) >> 1,
                   (frameBuffer.height - TEXTURE_SIDE) >> 1, titleRequest.level);
}
