// The world tables, their start state, and folding, distance and angle
// operations shared by every unit.
#include "core/world.h"

#include <cmath>

#include "core/clock.h"
#include "core/controls.h"
#include "core/requests.h"
#include "core/settings.h"

namespace {
constexpr WorldState startWorld() {
    WorldState w{};
    w.gameMode = MODE_TUNE;
    return w;
}
}  // namespace

WorldState world = startWorld();

void resetWorld() { world = startWorld(); }

void resetCoreState() {
    resetWorld();
    resetClock();
    tickCount = ticksDue = 0;
    ticksBehind = frameRateEstimate = 0;
    keyboardControls = keyLayout = 0;
    flownControls[0] = flownControls[1] = 0;
    fadeRequestCount = 0;
    titleRequest = TitleRequest{};
    settings = DEFAULT_SETTINGS;
    gamePaused = false;
    playerNotice = NOTICE_NONE;
    playerNoticeEnd = 0;
}

void wrapCoord(float& v) {
    while (v >= 4096.0f) v -= 8192.0f;
    while (v < -4096.0f) v += 8192.0f;
}

void wrapInt(int32_t& v) {
    while (v >= WORLD_HALF) v -= WORLD_SIZE;
    while (v < -WORLD_HALF) v += WORLD_SIZE;
}

void wrapAbs(float& d) {
    if (d < 0.0f) d = -d;
    while (d >= 4096.0f) d -= 8192.0f;
}

float wrappedDistance(float& px, float& pz, float rx, float rz) {
    float dx = px - rx;
    while (dx > 4096.0f) {
        px -= 8192.0f;
        dx = px - rx;
    }
    while (dx < -4096.0f) {
        px += 8192.0f;
        dx = px - rx;
    }
    float dz = pz - rz;
    while (dz > 4096.0f) {
        pz -= 8192.0f;
        dz = pz - rz;
    }
    while (dz < -4096.0f) {
        pz += 8192.0f;
        dz = pz - rz;
    }
    return std::sqrt(dx * dx + dz * dz);
}

// Sine and cosine from plain IEEE double operations only (floor, +, -, *), so
// the results do not depend on the C library. The argument is reduced to
// [-pi/4, pi/4] with pi/2 split in two parts (the first exact in 33 bits, so
// q times it is exact), then Taylor series to the 19th power are evaluated;
// their truncation error there is below 1e-17.
namespace {
constexpr double HALF_PI_1 = 1.57079632673412561417e+00;  // first 33 bits of pi/2
constexpr double HALF_PI_2 = 6.07710050650619224932e-11;  // pi/2 - HALF_PI_1
constexpr double INV_HALF_PI = 6.36619772367581382433e-01;

double reduceQuarter(double x, int32_t& quadrant) {
    double q = std::floor(x * INV_HALF_PI + 0.5);
    quadrant = static_cast<int32_t>(static_cast<int64_t>(q) & 3);
    return (x - q * HALF_PI_1) - q * HALF_PI_2;
}

double sinSeries(double r) {
    double r2 = r * r;
    double s = 1.0 / 121645100408832000.0;  // 1/19!
    s = 1.0 / 355687428096000.0 - r2 * s;   // 1/17!
    s = 1.0 / 1307674368000.0 - r2 * s;     // 1/15!
    s = 1.0 / 6227020800.0 - r2 * s;        // 1/13!
    s = 1.0 / 39916800.0 - r2 * s;          // 1/11!
    s = 1.0 / 362880.0 - r2 * s;            // 1/9!
    s = 1.0 / 5040.0 - r2 * s;              // 1/7!
    s = 1.0 / 120.0 - r2 * s;               // 1/5!
    s = 1.0 / 6.0 - r2 * s;                 // 1/3!
    return r - r * r2 * s;
}

double cosSeries(double r) {
    double r2 = r * r;
    double c = 1.0 / 6402373705728000.0;  // 1/18!
    c = 1.0 / 20922789888000.0 - r2 * c;  // 1/16!
    c = 1.0 / 87178291200.0 - r2 * c;     // 1/14!
    c = 1.0 / 479001600.0 - r2 * c;       // 1/12!
    c = 1.0 / 3628800.0 - r2 * c;         // 1/10!
    c = 1.0 / 40320.0 - r2 * c;           // 1/8!
    c = 1.0 / 720.0 - r2 * c;             // 1/6!
    c = 1.0 / 24.0 - r2 * c;              // 1/4!
    c = 0.5 - r2 * c;                     // 1/2!
    return 1.0 - r2 * c;
}
}  // namespace

double worldSin(double radians) {
    int32_t q;
    double r = reduceQuarter(radians, q);
    switch (q) {
        case 0: return sinSeries(r);
        case 1: return cosSeries(r);
        case 2: return -sinSeries(r);
        default: return -cosSeries(r);
    }
}

double worldCos(double radians) {
    int32_t q;
    double r = reduceQuarter(radians, q);
    switch (q) {
        case 0: return cosSeries(r);
        case 1: return -sinSeries(r);
        case 2: return -cosSeries(r);
        default: return sinSeries(r);
    }
}

double angleRadians(int32_t a) { return static_cast<double>(a) * static_cast<double>(TWO_PI_F) / 65536.0; }

int32_t scaledCos(int32_t n, int32_t a) {
    return static_cast<int32_t>(worldCos(angleRadians(a)) * static_cast<double>(n));
}

int32_t scaledSin(int32_t n, int32_t a) {
    return static_cast<int32_t>(worldSin(angleRadians(a)) * static_cast<double>(n));
}
