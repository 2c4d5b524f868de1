// The embedded images and samples as every layer reads them once start-up
// has decoded them in place (content/assets decodes; the data is generated
// from assets/).
#pragma once
#include <cstdint>

constexpr int32_t TEXTURE_COUNT = 13;
constexpr int32_t TEXTURE_SIDE = 256;
constexpr int32_t TEXTURE_BYTES = 65536;
constexpr int32_t SAMPLE_COUNT = 6;

enum TextureRole : int32_t {
    TEXTURE_ROCK = 0,
    TEXTURE_GROUND = 1,
    TEXTURE_SKY = 2,       // also the canopy
    TEXTURE_TAIL = 3,
    TEXTURE_REAR_HULL = 4,
    TEXTURE_FRONT_HULL = 5,
    TEXTURE_PODS = 6,
    TEXTURE_TITLE_FIRST = 7,  // 7..12 title pictures
};

// A 256 x 256 image, byte (r * 256 + c) is row r, column c.
using TextureImage = uint8_t[TEXTURE_BYTES];

// Stored delta-coded, decoded in place by decodeTextures.
extern TextureImage textureImages[TEXTURE_COUNT];
// Stored delta-coded signed 8-bit PCM, decoded in place by decodeSamples.
extern uint8_t* const sampleStarts[SAMPLE_COUNT];
extern const uint32_t sampleLengths[SAMPLE_COUNT];
