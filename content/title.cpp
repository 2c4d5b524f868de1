// Title pictures laid over the finished frame: each texel above the fade
// level brightens the pixel under it.
#include "content/title.h"

#include "content/assets.h"
#include "core/requests.h"
#include "render/framebuffer.h"

void drawTitleImage(const uint8_t* picture, int32_t column, int32_t row, int32_t level) {
    if (frameBuffer.pixels == nullptr || picture == nullptr) return;
    if (level == 0) level = 1;
    uint32_t threshold = static_cast<uint32_t>(level);
    // Clip the picture to the frame: a view smaller than the picture shows
    // its middle part.
    int32_t r0 = row < 0 ? -row : 0;
    int32_t c0 = column < 0 ? -column : 0;
    int32_t r1 = frameBuffer.height - row;
    int32_t c1 = frameBuffer.width - column;
    if (r1 > TEXTURE_SIDE) r1 = TEXTURE_SIDE;
    if (c1 > TEXTURE_SIDE) c1 = TEXTURE_SIDE;
    for (int32_t r = r0; r < r1; r++) {
        const uint8_t* texels = picture + r * TEXTURE_SIDE;
        uint8_t* line = frameBuffer.pixels + (row + r) * frameBuffer.pitch;
        // Every pixel written lies inside the frame: c0 <= c < c1.
        for (int32_t c = c0; c < c1; c++) {
            uint32_t s = texels[c];
            if (s >= threshold) line[column + c] = static_cast<uint8_t>(line[column + c] + (s - threshold));
        }
    }
}

void drawRequestedTitle() {
    if (titleRequest.picture == 0) return;
    drawTitleImage(textureImages[titleRequest.picture], (frameBuffer.width - TEXTURE_SIDE) >> 1,
                   (frameBuffer.height - TEXTURE_SIDE) >> 1, titleRequest.level);
}
