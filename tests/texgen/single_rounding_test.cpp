// The fast single rounding of extended expressions: the double value is used only when it
// cannot round differently from the extended one.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "texgen/single_rounding.h"

namespace {

// Checks singleOf, which takes a double approximation, a bound on its error and a callable that
// gives the extended value, and returns a single. The callable's value counts only where the
// double cannot settle the rounding. The neighbouring singles, which determine where the rounding
// boundaries lie, are compared with the library's.
TEST(SingleRounding, FallsBackToTheExtendedValueNextToARoundingBoundary) {
  const double midpoint = 1.0 + 0x1p-24;  // halfway between 1 and the next single
  struct Case {
    const char* what;
    double approx;
    double bound;
    long double exact;
    float want;
  };
  // An exact value of 7 is wrong on purpose: it appears in the result only if singleOf falls back
  // without need.
  const Case cases[] = {
      {"far from a boundary: the double value", 1.25, 0x1p-40, 7.0L, 1.25f},
      {"on a boundary, extended above it", midpoint, 0x1p-40, midpoint + 0x1p-60L, 1.0f + 0x1p-23f},
      {"on a boundary, extended below it", midpoint, 0x1p-40, midpoint - 0x1p-60L, 1.0f},
      {"within the bound of a boundary", midpoint + 0x1p-45, 0x1p-40, midpoint - 0x1p-60L, 1.0f},
      {"just outside the bound", midpoint + 0x1p-38, 0x1p-40, 7.0L, 1.0f + 0x1p-23f},
      {"next to the largest single", static_cast<double>(FLT_MAX), 1.0, 5.0L, 5.0f},
      {"not finite", INFINITY, 1.0, 3.0L, 3.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(singleOf(c.approx, c.bound, [&] { return c.exact; }), c.want) << c.what;
}

TEST(SingleRounding, NeighboursAreTheLibrarysNextSingles) {
  // The spacing is uneven at powers of two: below 1 it is half of that above. The neighbour above
  // FLT_MAX is infinity.
  const float values[] = {0.0f,     -0.0f,     0x1p-149f, -0x1p-149f, 0x1p-126f, -0x1p-126f,
                          1.0f,     -1.0f,     0.75f,     -0.3f,      1e-20f,    -3e30f,
                          FLT_MAX,  -FLT_MAX,  16777216.0f, -8388607.5f};
  for (float v : values) {
    const SingleNeighbours n = singleNeighbours(v);
    EXPECT_EQ(n.down, std::nextafter(v, -INFINITY)) << v;
    EXPECT_EQ(n.up, std::nextafter(v, INFINITY)) << v;
  }
}

TEST(SingleRounding, AgreesWithTheExtendedFunctions) {
  // Sines, cosines and arc tangents over a wide range of arguments, zeros and the
  // neighbourhood of multiples of pi/2 included.
  for (int i = -20000; i <= 20000; ++i) {
    // The factor is about pi/4000, so i = 2000 lands next to pi/2 and the range reaches 5 pi each
    // way.
    const float a = static_cast<float>(i) * 0.0007853982f + (i % 7 == 0 ? 1e6f : 0.0f);
    const double c = std::cos(static_cast<double>(a));
    const double s = std::sin(static_cast<double>(a));
    // The division by 3 rounds as well, so the bound has to cover that error besides the arc
    // tangent's own.
    const double t = std::atan(static_cast<double>(a) / 3.0);
    ASSERT_EQ(singleOf(c, doubleErrorBound(c), [=] { return std::cos(static_cast<long double>(a)); }),
              static_cast<float>(std::cos(static_cast<long double>(a))))
        << a;
    ASSERT_EQ(singleOf(s, doubleErrorBound(s), [=] { return std::sin(static_cast<long double>(a)); }),
              static_cast<float>(std::sin(static_cast<long double>(a))))
        << a;
    ASSERT_EQ(singleOf(t, doubleErrorBound(t), [=] { return std::atan(static_cast<long double>(a) / 3); }),
              static_cast<float>(std::atan(static_cast<long double>(a) / 3)))
        << a;
  }
}

}  // namespace
