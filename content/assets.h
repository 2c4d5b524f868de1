// The embedded images, samples and ship model, and their decoding at start-up.
#pragma once
#include <cstdint>
#include "core/embedded.h"
#include "render/camera.h"

constexpr int32_t WORLD_TEXTURE_COUNT = 7;  // images 0..6 get RAMP_BASE added
constexpr int32_t SHIP_PART_COUNT = 8;

struct ModelTriangle {
    uint16_t v[3];
};

struct ShipPart {
    ModelVertex* vertices;  // mutable: the flame tip is set before drawing
    int32_t vertexCount;
    const ModelTriangle* triangles;
    int32_t triangleCount;
};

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
