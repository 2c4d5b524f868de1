// The one-bit coverage mask: a set bit is a pixel still free this frame.
#include "render/coverage.h"

#include "render/framebuffer.h"

uint32_t coverageMask[MASK_WORDS];

void resetCoverageMask() {
    int32_t words = frameBuffer.width * frameBuffer.height / 32;
    if (words > MASK_WORDS) words = MASK_WORDS;
    for (int32_t i = 0; i < words; i++) coverageMask[i] = 0xFFFFFFFFu;
}
