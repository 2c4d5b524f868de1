// The simulation's own trigonometry and the angle conversions.
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Trigonometry, ScaledValuesTruncateTowardZero) {
    // 6.2831855 is a little above 2 pi: sin and cos fall just short of +-1 at
    // the quarter and half turns, and truncation takes a unit off.
    EXPECT_EQ(scaledCos(5, 0), 5);
    EXPECT_EQ(scaledCos(8, 16384), 0);
    EXPECT_EQ(scaledSin(8, 16384), 7);
    EXPECT_EQ(scaledCos(5, 32768), -4);
    EXPECT_EQ(scaledSin(5, 0), 0);
    EXPECT_EQ(scaledCos(12, 65536), 11);  // not reduced to 16 bits
}

TEST(Trigonometry, HeadingFacesAlongMinusSinCos) {
    // Heading 16384 faces -x, 49152 faces +x.
    float a = angleRadians(16384), b = angleRadians(49152);
    EXPECT_NEAR(-worldSin(a), -1.0, 1e-6);
    EXPECT_NEAR(worldCos(a), 0.0, 1e-6);
    EXPECT_NEAR(-worldSin(b), 1.0, 1e-6);
}

TEST(Trigonometry, OwnSineAndCosineMatchTheLibraryClosely) {
    // The game's own functions must be accurate, not merely repeatable.
    for (int32_t i = -200000; i <= 200000; i += 37) {
        double x = i * 0.001;
        ASSERT_NEAR(worldSin(x), std::sin(x), 4e-16 * (1 + std::fabs(x))) << x;
        ASSERT_NEAR(worldCos(x), std::cos(x), 4e-16 * (1 + std::fabs(x))) << x;
    }
    // The widest angle a rock direction can take (a whole 32-bit draw).
    double far = -2147483648.0 * 6.2831855f / 65536.0;
    EXPECT_NEAR(worldSin(far), std::sin(far), 1e-10);
    EXPECT_NEAR(worldCos(far), std::cos(far), 1e-10);
}
