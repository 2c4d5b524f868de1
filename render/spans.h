// Span drawing: the affine texel loop, byte arithmetic and shade bands.
#pragma once
#include <cstdint>

constexpr int32_t SHADE_BAND_CAPACITY = 8192;

void fillSpanTextured(uint8_t* dst, int32_t count, int32_t u, int32_t v, int32_t du, int32_t dv);
void addToBytes(uint8_t* dst, int32_t count, int32_t value);
void fillBytes(uint8_t* dst, int32_t count, int32_t value);
void resetShadeBands();
void applyShadeBands();
