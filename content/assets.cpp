// Start-up decoding of the embedded images and samples, in place (the data itself is generated from assets/).
#include "content/assets.h"

#include "render/framebuffer.h"

// Decoding twice would corrupt the data, so both table decoders run only
// on their first call in a process.
static bool texturesDecoded = false;
static bool samplesDecoded = false;

void decodeTextures() {
    if (texturesDecoded) return;
    texturesDecoded = true;
    for (int32_t k = 0; k < TEXTURE_COUNT; k++) decodeImage(textureImages[k], k < WORLD_TEXTURE_COUNT);
}

// Inverse of the planar predictor: each byte adds left + up - upper-left of
// the bytes already decoded; the first row and column are running sums.
// All arithmetic wraps modulo 256, so any stored bytes decode.
void decodeImage(uint8_t* image, bool withOffset) {
    constexpr int32_t side = TEXTURE_SIDE;
    for (int32_t c = 1; c < side; c++) image[c] = static_cast<uint8_t>(image[c] + image[c - 1]);
    for (int32_t r = 1; r < side; r++) {
        uint8_t* row = image + r * side;
        const uint8_t* up = row - side;
        row[0] = static_cast<uint8_t>(row[0] + up[0]);
        for (int32_t c = 1; c < side; c++) row[c] = static_cast<uint8_t>(row[c] + row[c - 1] + up[c] - up[c - 1]);
    }
    if (withOffset)
        for (int32_t i = 0; i < TEXTURE_BYTES; i++) image[i] = static_cast<uint8_t>(image[i] + RAMP_BASE);
}

void decodeSamples() {
    if (samplesDecoded) return;
    samplesDecoded = true;
    for (int32_t k = 0; k < SAMPLE_COUNT; k++)
        decodeSampleBytes(sampleStarts[k], static_cast<int32_t>(sampleLengths[k]));
}

void decodeSampleBytes(uint8_t* bytes, int32_t n) {
    for (int32_t k = 1; k < n; k++) bytes[k] = static_cast<uint8_t>(bytes[k] + bytes[k - 1]);
}
