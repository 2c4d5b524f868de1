// The geometry the view shares with the world: angles, the trigonometry every
// build computes bit for bit, and the eye's height above ship 0.
#pragma once
#include <cstdint>

using Angle16 = uint16_t;  // 65536 units per turn

constexpr int32_t CAMERA_HEIGHT = 32;  // eye height above ship 0

// 2 pi as the single-precision value every angle conversion uses.
constexpr float TWO_PI_F = 6.2831855f;

// n * cos(a) and n * sin(a), a in Angle16 units taken as a signed 32-bit
// number, computed in double precision and truncated toward zero.
int32_t scaledCos(int32_t n, int32_t a);
int32_t scaledSin(int32_t n, int32_t a);

// Sine and cosine used by the simulation: our own implementation, so that
// every build of the game (any compiler, any C library) gets the same bits.
double worldSin(double radians);
double worldCos(double radians);
// The radian value of an angle: a * 6.2831855f / 65536, evaluated in double
// precision from the single-precision constant.
double angleRadians(int32_t a);
