// The deterministic random generator: a TEA-family cipher keyed by the decoded
// texture bytes and its own previous output.
#pragma once
#include <cstdint>

struct RandomGenerator {
    uint32_t tablePosition;  // low 16 bits index the texture bytes
    uint32_t mixA;
    uint32_t mixB;
};

extern RandomGenerator randomGenerator;

void randomSeed(uint32_t s);
// Start-up, after decodeTextures: seed 0 and 65536 steps.
void randomWarmUp();
// One state transition.
void randomStep();
// Steps and returns mixB rotated right by (mixA AND 31).
uint32_t randomNext();
