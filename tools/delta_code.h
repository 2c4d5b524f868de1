// The delta encoders whose exact inverses the game runs at start-up (content/assets.cpp).
#pragma once
#include <cstdint>

// Planar-predictor coding of a 256 x 256 image, all modulo 256: the first
// byte as it is, the first row as differences to the left neighbour, the
// first column as differences to the upper neighbour, every other byte as
// p - (left + up - upper-left).
inline void encodeImageBytes(const uint8_t* p, uint8_t* d) {
    constexpr int side = 256;
    d[0] = p[0];
    for (int c = 1; c < side; c++) d[c] = static_cast<uint8_t>(p[c] - p[c - 1]);
    for (int r = 1; r < side; r++) d[r * side] = static_cast<uint8_t>(p[r * side] - p[(r - 1) * side]);
    for (int r = 1; r < side; r++)
        for (int c = 1; c < side; c++) {
            int i = r * side + c;
            d[i] = static_cast<uint8_t>(p[i] - (p[i - 1] + p[i - side] - p[i - side - 1]));
        }
}

// Running-difference coding of a sample: the first byte, then the
// difference of each byte to the one before it, modulo 256.
inline void encodeSampleBytes(const uint8_t* s, uint8_t* d, int32_t n) {
    for (int32_t k = n - 1; k >= 1; k--) d[k] = static_cast<uint8_t>(s[k] - s[k - 1]);
    if (n > 0) d[0] = s[0];
}
