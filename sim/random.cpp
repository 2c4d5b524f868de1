// The deterministic random generator: eight TEA-style rounds over a fixed block, keyed by texture bytes and the last output.
#include "sim/random.h"

#include "core/embedded.h"

// Fixed for all time: two copies of the game must use the same values.
constexpr uint32_t GENERATOR_WORD_A = 0x6D2B79F5u;
constexpr uint32_t GENERATOR_WORD_B = 0xB5297A4Du;
constexpr uint32_t GENERATOR_WORD_C = 0x1B873593u;
constexpr uint32_t GENERATOR_DELTA = 0x9E3779B9u;
constexpr int32_t GENERATOR_ROUNDS = 8;
constexpr int32_t WARM_UP_STEPS = 65536;

RandomGenerator randomGenerator;

void randomSeed(uint32_t s) { randomGenerator = {s, s, s}; }

void randomWarmUp() {
    randomSeed(0);
    for (int32_t i = 0; i < WARM_UP_STEPS; i++) randomStep();
}

void randomStep() {
    const uint32_t p = randomGenerator.tablePosition & 0xFFFFu;
    const uint32_t q = p ^ 0xFFFFu;
    const TextureImage* t = textureImages;
    // Key bytes b0..b7, each sum modulo 256.
    const uint8_t b0 = static_cast<uint8_t>(t[0][p] + t[8][q]);
    const uint8_t b1 = t[1][p];
    const uint8_t b2 = static_cast<uint8_t>(t[2][p] + t[12][q]);
    const uint8_t b3 = static_cast<uint8_t>(t[3][p] + t[9][q]);
    const uint8_t b4 = t[4][p];
    const uint8_t b5 = static_cast<uint8_t>(t[5][p] + t[10][q]);
    const uint8_t b6 = t[6][p];
    const uint8_t b7 = static_cast<uint8_t>(t[7][p] + t[11][q]);
    const uint32_t k[4] = {
        b0 | (uint32_t{b1} << 8) | (uint32_t{b2} << 16) | (uint32_t{b3} << 24),
        b4 | (uint32_t{b5} << 8) | (uint32_t{b6} << 16) | (uint32_t{b7} << 24),
        randomGenerator.mixA,
        randomGenerator.mixB,
    };
    randomGenerator.tablePosition = p + 1;

    // The first half-round reads WORD_C where the second word would stand.
    uint32_t y = GENERATOR_WORD_A, w = GENERATOR_WORD_B, z = GENERATOR_WORD_C, sum = 0;
    for (int32_t round = 0; round < GENERATOR_ROUNDS; round++) {
        sum += GENERATOR_DELTA;
        const uint32_t e = (sum >> 2) & 3;
        y += (((z >> 5) ^ (z << 4)) + z) ^ (k[e] + sum);
        w += (((y >> 5) ^ (y << 4)) + y) ^ (k[e ^ 1] + sum);
        z = w;
    }
    randomGenerator.mixA = y;
    randomGenerator.mixB = w;
}

uint32_t randomNext() {
    randomStep();
    const uint32_t r = randomGenerator.mixA & 31;
    const uint32_t b = randomGenerator.mixB;
    return r == 0 ? b : (b >> r) | (b << (32 - r));
}
