// Tests: golden frames kept as 8-bit palette PNG files a person can open.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/framebuffer.h"

namespace golden {

// The palette at normal brightness: black band, grey ramp, white band.
inline uint8_t normalGrey(int32_t i) {
    if (i < RAMP_BASE) return 0;
    if (i >= RAMP_TOP) return 255;
    int32_t k = i - RAMP_BASE;
    return static_cast<uint8_t>((k << 2) | (k >> 4));
}

// Writes width x height palette indices (rows width apart) as an 8-bit palette
// PNG with the normal-brightness grey ramp.
inline bool writeIndexedPng(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int32_t i = 0; i < 256; i++) palette[i].red = palette[i].green = palette[i].blue = normalGrey(i);
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; y++) png_write_row(png, const_cast<png_bytep>(pixels + y * width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// Reads the palette indices of an 8-bit palette PNG; false if it is not one.
inline bool readIndexedPng(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
    if (ok) {
        width = static_cast<int32_t>(png_get_image_width(png, info));
        height = static_cast<int32_t>(png_get_image_height(png, info));
        pixels.assign(static_cast<size_t>(width) * height, 0);
        for (int32_t y = 0; y < height; y++) png_read_row(png, pixels.data() + static_cast<size_t>(y) * width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

// Compares width x height palette indices (rows width apart) with the golden
// frame at path. ZOR_UPDATE_GOLDEN=1 rewrites the golden frame instead; a
// mismatch writes actualName into the working directory for a look.
inline void expectMatchesGolden(const std::string& path, const std::string& actualName, const uint8_t* pixels,
                                int32_t w, int32_t h) {
    const char* update = std::getenv("ZOR_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(writeIndexedPng(path, pixels, w, h)) << path;
        return;
    }
    std::vector<uint8_t> stored;
    int32_t gw = 0, gh = 0;
    ASSERT_TRUE(readIndexedPng(path, stored, gw, gh)) << "missing " << path << " (ZOR_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    int32_t differing = 0;
    for (int32_t i = 0; i < w * h; i++) differing += stored[i] != pixels[i];
    if (differing != 0) writeIndexedPng(actualName, pixels, w, h);
    EXPECT_EQ(differing, 0) << path << ": see " << actualName;
}

}  // namespace golden
