// The embedded images, samples and ship model, and their decoding at start-up.
#pragma once
#include <cstdint>
#include "render/camera.h"

constexpr int32_t TEXTURE_COUNT = 13;
constexpr int32_t TEXTURE_SIDE = 256;
constexpr int32_t TEXTURE_BYTES = 65536;
constexpr int32_t WORLD_TEXTURE_COUNT = 7;  // images 0..6 get RAMP_BASE added
constexpr int32_t SAMPLE_COUNT = 6;
constexpr int32_t SHIP_PART_COUNT = 8;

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

struct ModelTriangle {
    uint16_t v[3];
};

struct ShipPart {
    ModelVertex* vertices;  // mutable: the flame tip is set before drawing
    int32_t vertexCount;
    const ModelTriangle* triangles;
    int32_t triangleCount;
};

// Stored delta-coded, decoded in place by decodeTextures.
extern TextureImage textureImages[TEXTURE_COUNT];
// Stored delta-coded signed 8-bit PCM, decoded in place by decodeSamples.
extern uint8_t* const sampleStarts[SAMPLE_COUNT];
extern const uint32_t sampleLengths[SAMPLE_COUNT];
extern ShipPart shipParts[SHIP_PART_COUNT];

struct WindowIcon;
extern const WindowIcon windowIcon;

// Start-up, first step: decodes the thirteen images in place (0..6 with
// RAMP_BASE added). Only the first call in a process decodes; later calls do
// nothing, so the data can never be decoded twice.
void decodeTextures();
// Planar-predictor delta decoding of one image in place, then + RAMP_BASE
// on every byte when withOffset is set.
void decodeImage(uint8_t* image, bool withOffset);
// Start-up, before the wave output opens: decodes the six samples in place.
// Only the first call in a process decodes.
void decodeSamples();
// Running-sum decoding of n bytes in place; n <= 1 changes nothing.
void decodeSampleBytes(uint8_t* bytes, int32_t n);
