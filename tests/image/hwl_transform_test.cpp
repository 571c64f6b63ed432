// The decoder's arithmetic: band scales, the inverse step's pair rule, colour constants and
// the rounding of samples to bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "image/hwl_bands.h"
#include "image/hwl_transform.h"

namespace {
constexpr double r = HwlHaarScale;

std::vector<double> Scaled(std::vector<double> v) {
  for (double& x : v) x *= r;
  return v;
}
}  // namespace

TEST(HwlTransform, PairRuleBlendsOnlyWhereDetailsAreZeroAndNeighboursDiffer) {
  struct Row {
    const char* what;
    std::vector<double> s, d, x;  // x before the scale 1/sqrt(2)
  };
  const std::vector<Row> rows = {
      {"ramp, all details zero", {10, 20, 30, 40, 50}, {0, 0, 0, 0, 0},
       {10, 10, 18, 22, 28, 32, 38, 42, 50, 50}},
      {"ramp, d2 = 5", {10, 20, 30, 40, 50}, {0, 0, 5, 0, 0},
       {10, 10, 18, 20, 35, 25, 40, 42, 50, 50}},
      {"flat start", {10, 10, 20, 30}, {0, 0, 0, 0}, {10, 10, 10, 10, 18, 20, 30, 30}},
      {"two pairs are plain Haar", {10, 30}, {0, 0}, {10, 10, 30, 30}},
      {"one pair", {10}, {4}, {14, 6}},
      {"first and last pairs keep their details", {10, 20, 30}, {2, 0, -2},
       {12, 8, 20, 20, 28, 32}},
  };
  for (const Row& row : rows) {
    const int n = int(row.s.size());
    std::vector<double> x(2 * n);
    HwlInversePairs(row.s.data(), row.d.data(), x.data(), n);
    const std::vector<double> want = Scaled(row.x);
    for (int i = 0; i < 2 * n; ++i) EXPECT_DOUBLE_EQ(x[i], want[i]) << row.what << " x" << i;
  }
}

TEST(HwlTransform, InverseStepAppliesThePairRuleToColumnsThenRows) {
  // A 2 x 10 region, one level: columns have one pair each (plain), then each row is the
  // ramp sequence, so both rows come out blended like the ramp.
  const int w = 10, h = 2;
  std::vector<double> plane(w * h, 0);
  const double s[5] = {10, 20, 30, 40, 50};
  for (int k = 0; k < 5; ++k) plane[k] = s[k] / r;  // the vertical step multiplies by r
  std::vector<double> out(w * h);
  InverseWavelet(plane.data(), out.data(), w, h, w, h, 0);
  const std::vector<double> want = Scaled({10, 10, 18, 22, 28, 32, 38, 42, 50, 50});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_NEAR(out[y * w + x], want[x], 1e-12) << y << "," << x;
}

namespace {
// The inverse step exactly as the rule reads, one sequence at a time, with nothing folded or
// reordered: the model the fast decoder must match to the last bit.
void LiteralPairs(const std::vector<double>& s, const std::vector<double>& d,
                  std::vector<double>& x) {
  const int n = int(s.size());
  for (int k = 0; k < n; ++k) {
    double even, odd;
    if (k == 0 || k == n - 1 || d[k] != 0) {
      even = (s[k] + d[k]) * r;
      odd = (s[k] - d[k]) * r;
    } else {
      if (d[k - 1] == 0 && s[k] != s[k + 1] && (k == n - 2 || s[k + 1] != s[k + 2]))
        even = (0.8 * s[k] + 0.2 * s[k - 1]) * r;
      else
        even = s[k] * r;
      if (d[k + 1] == 0 && s[k] != s[k - 1] && (k == 1 || s[k - 1] != s[k - 2]))
        odd = (0.8 * s[k] + 0.2 * s[k + 1]) * r;
      else
        odd = s[k] * r;
    }
    x[2 * k] = even;
    x[2 * k + 1] = odd;
  }
}

void LiteralInverse(std::vector<double>& plane, int w, int h, int stride, int level) {
  if (level > 0) LiteralInverse(plane, w / 2, h / 2, stride, level - 1);
  std::vector<double> a(plane.size()), b(plane.size());
  const int n = h / 2, m = w / 2;
  for (int x = 0; x < w; ++x) {
    std::vector<double> s(n), d(n), out(2 * n);
    for (int k = 0; k < n; ++k) {
      s[k] = plane[k * stride + x];
      d[k] = plane[(n + k) * stride + x];
    }
    LiteralPairs(s, d, out);
    for (int i = 0; i < 2 * n; ++i) a[i * stride + x] = out[i];
  }
  for (int y = 0; y < h; ++y) {
    std::vector<double> s(m), d(m), out(2 * m);
    for (int k = 0; k < m; ++k) {
      s[k] = a[y * stride + k];
      d[k] = a[y * stride + m + k];
    }
    LiteralPairs(s, d, out);
    for (int i = 0; i < 2 * m; ++i) b[y * stride + i] = out[i];
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) plane[y * stride + x] = b[y * stride + x];
}
}  // namespace

TEST(HwlTransform, InverseWaveletMatchesTheRuleAsWrittenToTheLastBit) {
  struct Row { int w, h, level; int zeroPercent; };
  // Regions of 6 and 8 samples have n = 3 and 4 pairs, where the two look-aheads meet.
  const Row rows[] = {{64, 32, 3, 60}, {48, 80, 2, 90}, {16, 16, 0, 50}, {128, 8, 2, 95},
                      {12, 12, 1, 70}, {6, 6, 0, 70},   {6, 6, 0, 85},  {24, 24, 2, 80},
                      {8, 8, 0, 75}};
  std::mt19937 random(5);
  for (const Row& row : rows) {
    // Few distinct values make equal neighbours common, so every clause of the rule decides.
    std::uniform_int_distribution<int> value(-3, 3), percent(0, 99);
    std::vector<double> plane(size_t(row.w * row.h));
    for (double& p : plane) p = percent(random) < row.zeroPercent ? 0 : value(random) * 1.5;
    std::vector<double> literal = plane, fast(plane.size());
    LiteralInverse(literal, row.w, row.h, row.w, row.level);
    InverseWavelet(plane.data(), fast.data(), row.w, row.h, row.w, row.h, row.level);
    for (size_t i = 0; i < plane.size(); ++i)
      ASSERT_EQ(fast[i], literal[i]) << row.w << "x" << row.h << " at " << i;
  }
}

TEST(HwlTransform, ForwardThenInverseGivesThePlaneBackWhenNoDetailIsZero) {
  const int w = 32, h = 16, level = 2;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(0, 255);
  std::vector<double> plane(w * h);
  for (double& p : plane) p = value(random);
  std::vector<double> coefficients = plane;
  ForwardWavelet(coefficients.data(), coefficients.data(), w, h, w, h, level);
  for (double c : coefficients) ASSERT_NE(c, 0);
  std::vector<double> back(w * h);
  InverseWavelet(coefficients.data(), back.data(), w, h, w, h, level);
  for (int i = 0; i < w * h; ++i) EXPECT_NEAR(back[i], plane[i], 1e-9) << i;
}

TEST(HwlTransform, ForwardStepPutsSumsTopLeft) {
  // 2 x 2, one step: the approximation is the sum / 2, the details the differences / 2.
  std::vector<double> plane = {10, 20, 30, 40};
  ForwardWavelet(plane.data(), plane.data(), 2, 2, 2, 2, 0);
  EXPECT_DOUBLE_EQ(plane[0], 50);   // (10 + 20 + 30 + 40) / 2
  EXPECT_DOUBLE_EQ(plane[1], -10);  // row difference
  EXPECT_DOUBLE_EQ(plane[2], -20);  // column difference
  EXPECT_NEAR(plane[3], 0, 1e-12);
}

TEST(HwlTransform, DequantiseScalesEachBandAndZeroScalesGiveZeros) {
  // 8 x 8, L = 1: level 0 details outside the 4 x 4 corner, level 1 details outside the 2 x 2
  // corner, the approximation inside it.
  struct Row { const char* what; std::vector<double> scales; double level0, level1, approx; };
  const Row rows[] = {
      {"three scales", {1, 2, 4}, 12, 6, 3},
      {"level 0 scale 0", {0, 2, 4}, 0, 6, 3},
      {"approximation scale 0", {1, 2, 0}, 12, 6, 0},
  };
  const int w = 8, h = 8;
  const std::vector<int32_t> coefficients(w * h, 12);
  for (const Row& row : rows) {
    std::vector<double> plane(w * h, -1);
    DequantisePlane(coefficients.data(), plane.data(), w, h, 1, row.scales.data());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double want = (x < 2 && y < 2) ? row.approx : (x < 4 && y < 4) ? row.level1
                                                                              : row.level0;
        EXPECT_EQ(plane[y * w + x], want) << row.what << " at " << x << "," << y;
      }
    }
  }
}

// The decoder dequantises row by row; the band layout says which factor each position takes.
TEST(HwlTransform, DequantiseAgreesWithTheBandLayout) {
  struct Row { int w, h, levels; };
  const Row rows[] = {{8, 8, 0}, {32, 16, 2}, {16, 64, 3}, {64, 64, 4}};
  const std::vector<double> scales = {1, 3, 0, 7, 11, 13};
  for (const Row& row : rows) {
    std::vector<int32_t> coefficients(size_t(row.w * row.h));
    for (size_t i = 0; i < coefficients.size(); ++i) coefficients[i] = int32_t(i % 37) - 18;
    std::vector<double> want(coefficients.size(), -1), plane(coefficients.size(), -1);
    for (int band = 0; band <= row.levels + 1; ++band) {
      const double f = scales[size_t(band)] != 0 ? 1 / scales[size_t(band)] : 0;
      HwlForEachRowOfBand(row.w, row.h, row.levels, band, [&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) want[size_t(y * row.w + x)] = coefficients[size_t(y * row.w + x)] * f;
      });
    }
    DequantisePlane(coefficients.data(), plane.data(), row.w, row.h, row.levels, scales.data());
    EXPECT_EQ(plane, want) << row.w << "x" << row.h << " L " << row.levels;
  }
}

TEST(HwlTransform, ColourUsesTheSevenDigitConstants) {
  struct Row { double y, u, v, r, g, b; };
  const Row rows[] = {
      {0, 0, 1000, 1140.251, -579.7885570995, 0},
      {0, 1000, 0, 0, -378.1758415787, 2028.398},
      {100, -20, 30, 134.20753, 90.169845118589, 59.43204},
  };
  for (const Row& row : rows) {
    double red, green, blue;
    YuvToRgb(&row.y, &row.u, &row.v, &red, &green, &blue, 1);
    EXPECT_NEAR(red, row.r, 1e-9);
    EXPECT_NEAR(green, row.g, 1e-9);
    EXPECT_NEAR(blue, row.b, 1e-9);
  }
}

TEST(HwlTransform, SamplesRoundHalfToEvenAndClamp) {
  struct Row { double value; int byte; };
  const Row rows[] = {
      {254.5, 254}, {253.5, 254}, {255.0, 255}, {0.0, 0},     {-3, 0},
      {300, 255},   {0.5, 0},     {1.5, 2},     {2.5, 2},     {0.4999999, 0},
      {254.9, 255}, {1e300, 255}, {-0.0, 0},    {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Row& row : rows) EXPECT_EQ(HwlSampleToByte(row.value), row.byte) << row.value;
}

TEST(HwlTransform, ColourPixelsAreBlueGreenRedThenZero) {
  const double red[2] = {255, 1.5}, green[2] = {128, 2.5}, blue[2] = {-1, 300};
  uint8_t pixels[8];
  PlanesToPixels(red, green, blue, pixels, 2);
  const uint8_t want[8] = {0, 128, 255, 0, 255, 2, 2, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pixels[i], want[i]) << i;
}

TEST(HwlTransform, OnePassColourMatchesTheTwoSteps) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> luma(-20, 280), difference(-150, 150);
  // Not a multiple of any vector width, so the loop's tail is compared too.
  const size_t count = 4099;
  std::vector<double> y(count), u(count), v(count), r(count), g(count), b(count);
  for (size_t i = 0; i < count; ++i) {
    // Every 16th sample sits on a rounding tie of its red byte.
    y[i] = i % 16 == 0 ? 100.5 : luma(random);
    u[i] = difference(random);
    v[i] = i % 16 == 0 ? 0 : difference(random);
  }
  // Values no picture should give, which must still clamp the same way.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  y[1] = nan;
  y[2] = inf;
  y[3] = -inf;
  u[4] = 1e300;
  v[count - 1] = -1e300;
  std::vector<uint8_t> twoSteps(count * 4), onePass(count * 4);
  YuvToRgb(y.data(), u.data(), v.data(), r.data(), g.data(), b.data(), count);
  PlanesToPixels(r.data(), g.data(), b.data(), twoSteps.data(), count);
  HwlYuvToPixels(y.data(), u.data(), v.data(), onePass.data(), count);
  EXPECT_EQ(onePass, twoSteps);
  EXPECT_EQ(twoSteps[2], 100);  // red 100.5 rounds to the even 100
}
