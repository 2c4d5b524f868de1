// Build-time tool: the desktop icon in every size the icon theme wants, made
// from the one source icon. Each target pixel averages the source area it
// covers (weighted by how much of each source pixel falls inside), with the
// colour weighted by alpha so that transparent pixels do not darken the edges.
// Whole-number enlargements therefore repeat pixels and stay sharp.
// Usage: zor-icon-sizes ICON.png OUT_DIR SIZE...   (writes OUT_DIR/zor-SIZE.png)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/asset_io.h"

namespace {

struct Tap {
    int source;
    double weight;
};

// For each target position along one axis, the source positions it covers and their shares.
std::vector<std::vector<Tap>> coverage(int sourceLength, int targetLength) {
    std::vector<std::vector<Tap>> taps(targetLength);
    double scale = static_cast<double>(sourceLength) / targetLength;
    for (int t = 0; t < targetLength; t++) {
        double from = t * scale, to = (t + 1) * scale;
        for (int s = static_cast<int>(from); s < sourceLength && s < to; s++) {
            double share = std::min<double>(s + 1, to) - std::max<double>(s, from);
            if (share > 0) taps[t].push_back({s, share / scale});
        }
    }
    return taps;
}

std::vector<uint8_t> resize(const RgbaImage& in, int size) {
    auto across = coverage(in.width, size);
    auto down = coverage(in.height, size);
    std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            double sum[4] = {0, 0, 0, 0};
            for (const Tap& v : down[y]) {
                for (const Tap& h : across[x]) {
                    const uint8_t* p = &in.rgba[(static_cast<size_t>(v.source) * in.width + h.source) * 4];
                    double w = v.weight * h.weight;
                    double alpha = p[3] * w;
                    for (int c = 0; c < 3; c++) sum[c] += p[c] * alpha;
                    sum[3] += alpha;
                }
            }
            uint8_t* q = &out[(static_cast<size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; c++) q[c] = sum[3] > 0 ? static_cast<uint8_t>(sum[c] / sum[3] + 0.5) : 0;
            q[3] = static_cast<uint8_t>(std::min(255.0, sum[3] + 0.5));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: zor-icon-sizes ICON.png OUT_DIR SIZE...\n");
        return 2;
    }
    RgbaImage icon;
    std::string error;
    if (!readPng(argv[1], icon, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (int i = 3; i < argc; i++) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "zor-icon-sizes: not a size: %s\n", argv[i]);
            return 2;
        }
        std::string path = std::string(argv[2]) + "/zor-" + argv[i] + ".png";
        if (!writePng(path, static_cast<int>(size), static_cast<int>(size), 4, resize(icon, static_cast<int>(size)))) {
            std::fprintf(stderr, "zor-icon-sizes: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
