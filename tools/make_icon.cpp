// zor-make-ico: the Windows icon file from the game's RGBA icon picture.
//
// The file holds the 16, 32 and 48 pixel images as 32-bit BMP entries (with
// the one-bit mask older shells read) and the 256 pixel image as a PNG entry.
// Every size is resampled from the source by area averaging on premultiplied
// alpha, so whole-number enlargements keep the pixels sharp.
// Usage: zor-make-ico IN.png OUT.ico
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/asset_io.h"

namespace {

constexpr int BMP_SIZES[] = {16, 32, 48};
constexpr int PNG_SIZE = 256;

void putLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

// Area-averaged resampling to side x side; colour weighted by alpha.
RgbaImage resample(const RgbaImage& in, int side) {
    RgbaImage out;
    out.width = out.height = side;
    out.rgba.assign(static_cast<size_t>(side) * side * 4, 0);
    double sx = static_cast<double>(in.width) / side, sy = static_cast<double>(in.height) / side;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            double sum[4] = {0, 0, 0, 0}, area = 0;
            double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            for (int v = static_cast<int>(y0); v < in.height && v < y1; v++) {
                double h = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
                for (int u = static_cast<int>(x0); u < in.width && u < x1; u++) {
                    double w = (std::min<double>(u + 1, x1) - std::max<double>(u, x0)) * h;
                    if (w <= 0) continue;
                    const uint8_t* p = &in.rgba[(static_cast<size_t>(v) * in.width + u) * 4];
                    double a = p[3] / 255.0;
                    for (int c = 0; c < 3; c++) sum[c] += p[c] * a * w;
                    sum[3] += a * w;
                    area += w;
                }
            }
            uint8_t* q = &out.rgba[(static_cast<size_t>(y) * side + x) * 4];
            if (area <= 0 || sum[3] <= 0) continue;
            for (int c = 0; c < 3; c++) q[c] = static_cast<uint8_t>(std::min(255.0, sum[c] / sum[3] + 0.5));
            q[3] = static_cast<uint8_t>(std::min(255.0, sum[3] / area * 255.0 + 0.5));
        }
    }
    return out;
}

// An icon BMP entry: BITMAPINFOHEADER of double height, bottom-up BGRA rows,
// then the AND mask (1 = transparent), rows padded to 32 bits.
std::vector<uint8_t> bmpEntry(const RgbaImage& image) {
    int side = image.width;
    std::vector<uint8_t> out;
    putLe32(out, 40);
    putLe32(out, static_cast<uint32_t>(side));
    putLe32(out, static_cast<uint32_t>(side * 2));
    putLe16(out, 1);   // planes
    putLe16(out, 32);  // bits per pixel
    for (int i = 0; i < 6; i++) putLe32(out, 0);  // BI_RGB, size, resolution, colours
    for (int y = side - 1; y >= 0; y--) {
        for (int x = 0; x < side; x++) {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * side + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    int maskStride = ((side + 31) / 32) * 4;
    for (int y = side - 1; y >= 0; y--) {
        std::vector<uint8_t> row(static_cast<size_t>(maskStride), 0);
        for (int x = 0; x < side; x++)
            if (image.rgba[(static_cast<size_t>(y) * side + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A compressed RGBA PNG in memory; empty on failure.
std::vector<uint8_t> pngEntry(const RgbaImage& image) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendPngBytes, nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; y++)
        png_write_row(png, const_cast<png_bytep>(&image.rgba[static_cast<size_t>(y) * image.width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: zor-make-ico IN.png OUT.ico\n", stderr);
        return 2;
    }
    RgbaImage source;
    std::string error;
    if (!readPng(argv[1], source, error)) {
        std::fprintf(stderr, "zor-make-ico: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (source.width <= 0 || source.height <= 0) {
        std::fprintf(stderr, "zor-make-ico: %s: empty picture\n", argv[1]);
        return 1;
    }
    std::vector<int> sides(std::begin(BMP_SIZES), std::end(BMP_SIZES));
    sides.push_back(PNG_SIZE);
    std::vector<std::vector<uint8_t>> entries;
    for (int side : sides) {
        RgbaImage image = resample(source, side);
        entries.push_back(side == PNG_SIZE ? pngEntry(image) : bmpEntry(image));
        if (entries.back().empty()) {
            std::fprintf(stderr, "zor-make-ico: cannot encode the %d pixel image\n", side);
            return 1;
        }
    }
    // ICONDIR, then one 16-byte ICONDIRENTRY per image, then the images.
    std::vector<uint8_t> file;
    putLe16(file, 0);
    putLe16(file, 1);  // icon
    putLe16(file, static_cast<uint32_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        uint8_t side = static_cast<uint8_t>(sides[i] >= 256 ? 0 : sides[i]);  // 256 is written as 0
        file.insert(file.end(), {side, side, 0, 0});
        putLe16(file, 1);   // planes
        putLe16(file, 32);  // bits per pixel
        putLe32(file, static_cast<uint32_t>(entries[i].size()));
        putLe32(file, offset);
        offset += static_cast<uint32_t>(entries[i].size());
    }
    for (const auto& entry : entries) file.insert(file.end(), entry.begin(), entry.end());
    FILE* out = std::fopen(argv[2], "wb");
    bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (out != nullptr && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "zor-make-ico: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
