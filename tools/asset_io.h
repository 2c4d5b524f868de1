// Host-side reading and writing of the source asset files: PGM, WAV, PNG and the ship model text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A greyscale picture, one byte per pixel, rows top down.
struct GreyImage {
    int width = 0;
    int height = 0;
    int maxValue = 0;
    std::vector<uint8_t> pixels;
};

// Binary (P5) or plain (P2) PGM. Returns false with a message in error.
bool readPgm(const std::string& path, GreyImage& image, std::string& error);
bool writePgm(const std::string& path, const GreyImage& image);

// 8-bit PCM wave data as stored in the file (unsigned bytes, 128 = silence).
struct WaveData {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    int formatTag = 0;
    std::vector<uint8_t> bytes;
};

bool readWav(const std::string& path, WaveData& wave, std::string& error);
bool writeWav(const std::string& path, int sampleRate, const std::vector<uint8_t>& unsignedBytes);

// An RGBA picture, four bytes per pixel, rows top down.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Non-interlaced 8-bit PNG of colour type grey, grey+alpha, RGB or RGBA.
bool readPng(const std::string& path, RgbaImage& image, std::string& error);
// channels 1 (grey) or 4 (RGBA).
bool writePng(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& data);

// The ship model: parts of vertices (x, y, z, u, v) and triangles, with the
// segment the outward test measures from.
struct ShipVertex {
    int x, y, z, u, v;
};
struct ShipTriangle {
    int a, b, c;
};
struct ShipModelPart {
    bool defined = false;
    int mirrorOf = -1;  // >= 0: written as "mirror N" of that part
    std::string name;
    int inside[6] = {0, 0, 0, 0, 0, 0};
    std::vector<ShipVertex> vertices;
    std::vector<ShipTriangle> triangles;
};
constexpr int SHIP_MODEL_PARTS = 8;
struct ShipModel {
    ShipModelPart parts[SHIP_MODEL_PARTS];
};

// Parses and checks the model text (format in assets/README.md): every part
// defined, indices in range, u and v in 0..255, coordinates within 16 bits,
// no degenerate triangle, every triangle facing away from its part's inside
// segment.
bool readShipModel(const std::string& path, ShipModel& model, std::string& error);
bool writeShipModel(const std::string& path, const ShipModel& model, const std::string& header);
// The outward test of one triangle; exposed for the generator.
bool triangleFacesOut(const ShipModelPart& part, const ShipTriangle& t);
