// The shared state and helpers of the generator: the random sequence, the square roots, the
// cosine blend and sampling, the field conversions, the histories and the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "texgen/dispatch.h"
#include "texgen/filters.h"
#include "texgen/generators.h"
#include "texgen/layers.h"

namespace {

// Checks the pieces that the texture operations share, from single numbers up to recorded lists of
// operations. The arithmetic tests compare fast functions with fixed expected values or with a
// slower reference computed beside them, and many demand bit-equal results, because one changed
// rounding can alter a finished picture. The later tests go through the dispatcher and the
// histories, which act on the global layers, histories and randSeed. Plain TEST cases that set
// randSeed put it back to 0, and the fixture classes derive from LayerTest to share its setup.
TEST(NextRandom, SequencesFromOneAndFromZero) {
  struct Case {
    uint32_t seed;
    std::vector<uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {1, {346, 32552, 10851, 22876, 43333}},
      {0, {0, 0, 0, 0, 0}},  // no additive term: 0 stays 0
  };
  for (const Case& c : cases) {
    // The generator keeps its state in this global, so setting it starts the sequence afresh, and
    // the draws below must then be taken in order.
    randSeed = c.seed;
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(nextRandom(), c.expected[i]) << "seed " << c.seed << " draw " << i;
  }
  randSeed = 0;
}

TEST(IntSqrt, NewtonResultsIncludingTheOnesAboveTheFloor) {
  // Several results lie above the true floor: 8 gives 3, 48 gives 7, 63 gives 8 and 120 gives 11,
  // while 15 still gives 3. Callers' pixels depend on these values, so an exact floor root would
  // fail here.
  const std::vector<std::pair<uint32_t, uint32_t>> cases = {
      {0, 0},   {1, 1},     {15, 3},     {16, 4},   {8, 3},  {48, 7},
      {63, 8},  {120, 11},  {65536, 256}, {32768, 181}, {2, 1}, {3, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(intSqrt(c.first), c.second) << "n = " << c.first;
}

// Every value the 3 x 3 filters can ask for (below 2^22), and the top of the range.
TEST(IntSqrt, WithoutDivisionsMatchesTheIterationEverywhere) {
  // ASSERT stops at the first mismatch; with EXPECT a broken root could print millions of
  // failures.
  for (uint32_t n = 0; n < (1u << 22); ++n) ASSERT_EQ(intSqrt(n), intSqrtNewton(n)) << "n = " << n;
  // Counting down covers the top 100,000 values without the counter wrapping. An upward loop with
  // n <= 0xFFFFFFFF would never end, since a uint32_t cannot exceed that limit.
  for (uint32_t n = 0xFFFFFFFFu; n > 0xFFFFFFFFu - 100000u; --n)
    ASSERT_EQ(intSqrt(n), intSqrtNewton(n)) << "n = " << n;
}

TEST(FastSqrt, ExactOnPowersOfFourLinearBetween) {
  // Between powers of four the result is an approximation: 2 gives 1.5 instead of 1.414, and 0.5
  // gives 0.75 instead of 0.707. The listed numbers are exact in binary, so plain equality works.
  const std::vector<std::pair<float, float>> cases = {
      {1.0f, 1.0f}, {4.0f, 2.0f}, {16.0f, 4.0f}, {2.0f, 1.5f}, {0.5f, 0.75f}, {0.25f, 0.5f},
  };
  for (const auto& c : cases) EXPECT_EQ(fastSqrt(c.first), c.second) << "v = " << c.first;
}

TEST(FpuTrig, AgreesWithTheLibraryAndCoversEveryArgument) {
  for (long double x = -20.0L; x <= 20.0L; x += 0.0137L) {
    EXPECT_NEAR(static_cast<double>(fpuSin(x)), static_cast<double>(std::sin(x)), 1e-15) << (double)x;
    EXPECT_NEAR(static_cast<double>(fpuCos(x)), static_cast<double>(std::cos(x)), 1e-15) << (double)x;
  }
  // Beyond the instructions' range the library answers (the instruction would hand x back).
  for (long double x : {1e19L, -3e25L, 1e300L}) {
    // Exact equality is right here, with no tolerance, because both sides are the library's own
    // result.
    EXPECT_EQ(fpuSin(x), std::sin(x));
    EXPECT_EQ(fpuCos(x), std::cos(x));
  }
  // NaN fails ordinary range comparisons, so it needs its own check that it comes out as NaN.
  EXPECT_TRUE(std::isnan(fpuCos(std::numeric_limits<long double>::quiet_NaN())));
}

TEST(CosineBlend, WeightsOfFractions) {
  const Rgb black{0, 0, 0};
  const Rgb a{200, 100, 10};
  struct Case {
    float fx, fy;
    Rgb p00, p10, p01, p11, expected;
  };
  // fx moves the blend from p00 towards p10, and fy from p00 towards p01. With both at 0.5 each
  // corner weighs 0.25, so 200, 100, 10 against black gives 50, 25 and 2.5, cut to 2.
  const std::vector<Case> cases = {
      {0.0f, 0.0f, a, black, black, black, a},                // fraction 0 gives p00 exactly
      {0.5f, 0.0f, black, a, black, black, {100, 50, 5}},     // weights exactly 0.5
      {-0.5f, 0.0f, black, a, black, black, {100, 50, 5}},    // cosine is even
      {0.0f, 0.5f, black, black, a, black, {100, 50, 5}},
      {0.5f, 0.5f, black, black, black, a, {50, 25, 2}},
      {0.3f, 0.0f, black, {255, 255, 255}, black, black, {52, 52, 52}},  // 52.56 truncates
  };
  for (const Case& c : cases) {
    const Rgb got = cosineBlend(c.p00, c.p10, c.p01, c.p11, c.fx, c.fy);
    EXPECT_TRUE(SamePixel(got, c.expected))
        << "fx " << c.fx << " fy " << c.fy << " got " << int(got.r) << "," << int(got.g) << ","
        << int(got.b);
  }
}

// The weight takes a double cosine where that provably rounds to the same single; the
// extended formula is the reference, over fractions from the tiny to the whole range and a
// few values outside it.
TEST(CosineBlend, WeightEqualsTheExtendedFormula) {
  // Multiplies and takes the cosine in extended precision and rounds to single just once, at the
  // end. An earlier rounding could put the reference itself off by a last bit.
  auto reference = [](float f) {
    return static_cast<float>((1.0L - fpuCos(f * static_cast<long double>(TexPi))) * 0.5L);
  };
  std::vector<float> fractions = {0.0f, 1.0f, 0.5f, -0.0f, -0.25f, 1.5f, 3e7f, 1e-30f,
                                  std::numeric_limits<float>::denorm_min()};
  // Dividing by a power of two is exact here, so these are 1,048,577 evenly spaced fractions with
  // both ends included.
  for (uint32_t i = 0; i <= (1u << 20); ++i) fractions.push_back(float(i) / float(1u << 20));
  // Even spacing hardly touches the very small values, so this adds a geometric series, each
  // fraction about 0.1 percent above the last.
  for (float f = 1e-12f; f < 1.0f; f *= 1.001f) fractions.push_back(f);
  size_t wrong = 0;
  for (float f : fractions) {
    const float got = cosineWeight(f), want = reference(f);
    // Counting mismatches gives one failure at the end instead of a message for each of a million
    // fractions.
    wrong += std::memcmp(&got, &want, sizeof got) != 0;  // bits, so -0 and NaN count too
  }
  EXPECT_EQ(wrong, 0u);
}

// combineWeights computes in double what the generator computes in extended precision.
TEST(CosineBlend, CombinedWeightsEqualTheExtendedProducts) {
  // 1 - w is rounded to single before the products use it, and that step has to be kept. The
  // product of two singles has at most 48 significant bits, so it is exact in double as well; only
  // the subtraction can lose bits there, as with w = 1e-30.
  auto extended = [](float wx, float wy) {
    const float ux = static_cast<float>(1.0L - wx);
    const float uy = static_cast<float>(1.0L - wy);
    return BlendWeights{static_cast<float>(static_cast<long double>(ux) * uy),
                        static_cast<float>(static_cast<long double>(wx) * uy),
                        static_cast<float>(static_cast<long double>(ux) * wy),
                        static_cast<float>(static_cast<long double>(wx) * wy)};
  };
  std::vector<float> values = {0.0f,  -0.0f, 1.0f,        0.5f,      1e-30f,    0x1p-30f, 0x1p-31f,
                               -1e-9f, 3e-8f, 0.99999994f, 0x1p53f,   0x1p60f,   -0x1p70f, 1e30f,
                               -2.5f,  std::numeric_limits<float>::denorm_min(), INFINITY, NAN};
  // An xorshift state must not start at 0, because shifts and exclusive ors would keep it there.
  uint32_t state = 88172645u;
  for (int i = 0; i < 2000; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    float f;
    std::memcpy(&f, &state, sizeof f);
    values.push_back(f);                                    // any bit pattern
    // state >> 8 leaves 24 bits, as many as a single holds, so the product is exact and its
    // largest value is 1 - 2^-24.
    values.push_back(static_cast<float>(state >> 8) * 0x1p-24f);  // 0 ... 1
  }
  // Bits, so -0 counts; any NaN matches any NaN (its payload never reaches a pixel).
  auto same = [](float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
  };
  size_t wrong = 0;
  // Starting j at i and stepping by 7 keeps the work to about 1.15 million pairs of the 4,018
  // values, and each value is still paired with itself.
  for (size_t i = 0; i < values.size(); ++i)
    for (size_t j = i; j < values.size(); j += 7) {
      const BlendWeights got = combineWeights(values[i], values[j]);
      const BlendWeights want = extended(values[i], values[j]);
      wrong += !(same(got.w00, want.w00) && same(got.w10, want.w10) && same(got.w01, want.w01) &&
                 same(got.w11, want.w11));
    }
  EXPECT_EQ(wrong, 0u);
}

TEST(CosineBlend, FixedPointPathEqualsExtendedArithmetic) {
  uint32_t state = 2463534242u;
  // Captures state by reference, so the fractions and the pixels below draw from one running
  // sequence and a failing case comes back on the next run.
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  // Fractions of every size, including tiny ones whose products fall below 2^-30, and the
  // 1/step grids of the plasma.
  for (int i = 0; i < 300000; ++i) {
    float fx, fy;
    if (i % 3 == 0) {
      const int step = 1 + static_cast<int>(next() % 4096);
      // 1/step is rounded to single first and only then multiplied by the position, so the
      // rounding error grows with the position. Dividing the position by step directly would give
      // slightly different fractions.
      const float s = static_cast<float>(1.0L / step);
      fx = static_cast<float>(static_cast<long double>(s) * (next() % step));
      fy = static_cast<float>(static_cast<long double>(s) * (next() % step));
    } else {
      // ldexp shrinks a random fraction by 0 to 23 binary places, so apart from 0 itself fx goes
      // down to about 1.2e-13.
      fx = std::ldexp(static_cast<float>(next() % 1000000) / 1000000.0f, -static_cast<int>(next() % 24));
      fy = static_cast<float>(next() % 1000000) / 1000000.0f;
    }
    const BlendWeights w = cosineWeights(fx, fy);
    auto pixel = [&next]() {
      const uint32_t v = next();
      return Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
    };
    // Each initialiser in a declaration finishes before the next one starts, so the pixels take
    // their draws in the order a, b, c, d. As arguments of one call their order would be up to the
    // compiler.
    const Rgb a = pixel(), b = pixel(), c = pixel(), d = pixel();
    ASSERT_TRUE(SamePixel(blendPixels(a, b, c, d, w), blendPixelsExtended(a, b, c, d, w)))
        << "fx " << fx << " fy " << fy;
  }
  // Four equal weights of 0.25 keep a flat colour exactly.
  const Rgb white{255, 255, 255};
  const BlendWeights half = cosineWeights(0.5f, 0.5f);
  EXPECT_TRUE(SamePixel(blendPixels(white, white, white, white, half), white));
}

class Sampling : public LayerTest {};

TEST_F(Sampling, IntegerCoordinatesAndWrapAtEdges) {
  FillPattern(0);
  const int32_t last = layerWidth - 1;
  EXPECT_TRUE(SamePixel(sampleLayer(0, 3.0f, 5.0f), readPixel(0, 3, 5)));
  // Between the last and the first column, and between columns 0 and 1 from -0.5.
  struct Case {
    float x;
    int32_t left, right;
  };
  // At -0.5 truncation towards zero gives column 0 and a fraction of -0.5. The cosine is even, so
  // the weight equals that of 0.5, and one expected blend with fraction 0.5 serves both cases.
  for (const Case& c : {Case{last + 0.5f, last, 0}, Case{-0.5f, 0, 1}}) {
    // y is whole, so its fraction is 0 and row 3 enters the expected blend with no weight.
    const Rgb got = sampleLayer(0, c.x, 2.0f);
    const Rgb want = cosineBlend(readPixel(0, c.left, 2), readPixel(0, c.right, 2),
                                 readPixel(0, c.left, 3), readPixel(0, c.right, 3), 0.5f, 0.0f);
    EXPECT_TRUE(SamePixel(got, want)) << "x = " << c.x;
  }
}

TEST(FieldConversions, IntegersTruncateFlagsNeedExactlyOne) {
  // Truncation goes towards zero, so -2.7 becomes -2 and not -3. In the last case 2^32 + 8192 is
  // exact as a single, and keeping the low 32 bits leaves 8192.
  const std::vector<std::pair<float, int32_t>> ints = {
      {-0.5f, 0}, {3.99f, 3}, {-2.7f, -2}, {-3.7f, -3}, {255.0f, 255},
      // Beyond 64 bits the machine's conversion gives the "integer indefinite", low bits 0.
      {1e20f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
      {4294967296.0f + 1024.0f * 8, 8192},  // beyond 32 bits: the low 32 bits
  };
  for (const auto& c : ints) EXPECT_EQ(paramInt(c.first), c.second) << "field " << c.first;
  const std::vector<std::pair<float, bool>> flags = {
      {1.0f, true}, {0.999f, false}, {2.0f, false}, {0.5f, false}, {0.0f, false}, {-1.0f, false}};
  for (const auto& c : flags) EXPECT_EQ(paramFlag(c.first), c.second) << "field " << c.first;
}

TEST(TruncateToInt, AgreesWithTheMachineConversion) {
  // The large values sit at or just below powers of two: 2^61 - 0.5, 2^61, 2^62 - 0.5 and 2^63 -
  // 1. They need a long double with a 64-bit significand; in a double the halves and the final 1
  // would be lost.
  const long double cases[] = {0.0L, -0.0L, 0.5L, -0.5L, 0.9999999999999999999L, 1.0L, 2.5L,
                               3.5L, -2.5L, -2.7L, 254.99999999999999999L, 255.0L,
                               -1.0000000000000000001L, 2305843009213693951.5L,
                               -2305843009213693951.5L, 2305843009213693952.0L,
                               4611686018427387903.5L, -4611686018427387903.5L,
                               9223372036854775807.0L, 1e30L, -1e30L};
  for (long double v : cases) EXPECT_EQ(truncateToInt(v), truncateToIntSlow(v)) << (double)v;
  // NaN and infinity share one result, the most negative 64-bit integer, which the processor's
  // conversion stores for values it cannot represent.
  EXPECT_EQ(truncateToInt(std::numeric_limits<long double>::quiet_NaN()), INT64_MIN);
  EXPECT_EQ(truncateToInt(std::numeric_limits<long double>::infinity()), INT64_MIN);
  EXPECT_EQ(truncateToInt(-2.7L), -2);
  // Without the L suffix the literal would already be 255 as a double, and 254 could not come out.
  EXPECT_EQ(truncateToInt(254.99999999999999999L), 254);
  // Values around every integer of the channel range and fractions of all sizes.
  uint64_t state = 88172645463325252ull;
  for (int i = 0; i < 200000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const long double base = static_cast<long double>(static_cast<int64_t>(state % 2000) - 1000);
    // The top 24 bits move down by 0 to 63 places. With small shifts the result is not below 1 but
    // reaches up to 2^24 - 1, which carries v far outside the range of base.
    const long double fraction = std::ldexp(static_cast<long double>(state >> 40), -static_cast<int>(state % 64));
    const long double v = (state & 1) ? base + fraction : base - fraction;
    ASSERT_EQ(truncateToInt(v), truncateToIntSlow(v)) << (double)v;
  }
}

class Dispatch : public LayerTest {};

TEST_F(Dispatch, FlagFieldOnlyOnExactlyOne) {
  // subPlasma's colour flag: 2.0 gives grey (one draw per point), 1.0 colour.
  for (float flag : {2.0f, 0.999f, 1.0f}) {
    runOperation(0, Params({0, 1, 99, 256, flag}));
    // One row is enough: grey survives only if all its pixels have equal channels, and a single
    // coloured pixel proves colour mode.
    bool grey = true;
    for (int32_t x = 0; x < layerWidth; ++x) {
      const Rgb p = readPixel(0, x, 0);
      grey = grey && p.r == p.g && p.g == p.b;
    }
    EXPECT_EQ(grey, flag != 1.0f) << "flag field " << flag;
  }
}

TEST_F(Dispatch, CodesOutsideTheTableDoNothing) {
  for (int i = 0; i < TexLayerCount; ++i) FillPattern(i);
  // Sets the random state and keeps a copy in one statement, so a code that draws a number without
  // touching a pixel is noticed too.
  const uint32_t seedBefore = randSeed = 12345;
  std::vector<std::vector<uint8_t>> before(layers, layers + TexLayerCount);
  for (int32_t code : {9, 18, 19, 27, 28, 29, 52, -1, 1000}) {
    runOperation(code, Params({0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    for (int i = 0; i < TexLayerCount; ++i) EXPECT_EQ(layers[i], before[i]) << "code " << code;
    EXPECT_EQ(randSeed, seedBefore);
  }
}

TEST_F(Dispatch, MandelBrotRecordHoldsCornersOperationTakesExtents) {
  useSize(32, 32);
  // The record holds left, top, right and bottom. The dispatcher has to turn them into x, width, y
  // and height, with 1 - (-2) = 3 and 1.5 - (-1.5) = 3, and supply the final 16 itself, as the
  // record gives no value for it.
  runOperation(7, Params({0, -2.0f, -1.5f, 1.0f, 1.5f}));
  mandelBrot(1, -2.0f, 3.0f, -1.5f, 3.0f, 16.0f);
  EXPECT_EQ(layers[0], layers[1]);
}

TEST_F(Dispatch, RefusedEntriesDoNothing) {
  FillPattern(0);
  const std::vector<uint8_t> before = layers[0];
  runOperation(33, Params({7, 0}));       // source outside the layers
  runOperation(4, Params({6, 1, 2, 3}));  // destination outside the layers
  runOperation(6, Params({0, 1, 17}));    // more blobs than the table holds
  EXPECT_EQ(layers[0], before);
}

TEST(OperationCheck, NamesTheFieldAndTheValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int32_t code;
    OpParams params;
    std::string problem;
  };
  // Numbers are printed with up to nine significant digits, enough to tell any two singles apart:
  // 3e10 is stored as 30000001024 and appears as 3.0000001e+10. The allowed source range depends
  // on the code: 33 takes 0 to 5, 30 only 0 to 4.
  const std::vector<Case> cases = {
      {0, Params({0, 0, 1, 256}), "step 0 outside 1..4096"},
      {2, Params({0, 8192, 1, 256, 128, 4}), "step 8192 outside 1..4096"},
      {5, Params({0, 0, 8}), "cell width 0 below 1"},
      {5, Params({0, 8, -3}), "cell height -3 below 1"},
      {6, Params({0, 1, 17}), "count 17 outside 0..16"},
      {46, Params({0, 1, 5}), "quadrant 5 outside 1..4"},
      {46, Params({0, 1, 0}), "quadrant 0 outside 1..4"},
      {44, Params({0, 1, 7, 17}), "bits 17 outside 0..16"},
      {37, Params({0, 1, -1}), "radius -1 outside 0..2048"},
      {41, Params({0, 1, 2.0f, 0.0f}), "radius scale 0 is too close to 0 (must be at least "
                                       "5.96046448e-08 from it)"},
      {33, Params({7, 0}), "src 7 outside 0..5"},
      {30, Params({5, 0}), "src 5 outside 0..4"},  // reads its source directly
      {30, Params({0, 5}), "dst 5 outside 0..4"},
      {4, Params({-1, 0, 0, 0}), "layer -1 outside 0..4"},
      {10, Params({0, 1, 2, nan, 1}), "weight A nan is not a finite number"},
      {1, Params({0, inf, 1, 256}), "x frequency inf is not a finite number"},
      {0, Params({0, 4, 3e10f, 256}), "seed 3.0000001e+10 does not fit in 32 bits"},
      {12, Params({0, 1, 2, 100, 0}), "share A 100 above 16"},
      {45, Params({0, 1, 2e9f, 0}), "x offset 2e+09 outside -1.07374182e+09..1.07374182e+09"},
      {40, Params({0, 1, 1, 1e30f, 1, 0}),
       "x amplitude 1.00000002e+30 outside -16777216..16777216"},
      {38, Params({0, 1, 40000}), "border 40000 outside -32768..32768"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(checkOperation(c.code, c.params, &problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
  // Limits that hold, and codes that do nothing, pass.
  std::string problem;
  // Step 1, source 5 for code 33 and a count of 16 sit exactly on their limits, and a radius scale
  // may be negative. Code 9 passes even with NaN fields, since it has no operation to check them
  // against.
  for (const auto& ok : std::vector<std::pair<int32_t, OpParams>>{
           {0, Params({4, 1, 0, 256, 1})}, {33, Params({5, 4})}, {41, Params({0, 0, 2, -1})},
           {6, Params({0, -5, 16, 1})}, {9, Params({nan, nan})}, {-7, Params({})}}) {
    EXPECT_TRUE(checkOperation(ok.first, ok.second, &problem)) << ok.first << ": " << problem;
  }
}

class History : public LayerTest {};

TEST_F(History, GeneratorRestartsTheListFilterAppends) {
  // false records the entry without running it, and index -1 means append, so this builds five
  // entries and leaves the pixels alone.
  for (int i = 0; i < 5; ++i) addOperation(2, false, 33, Params({2, 2}), -1);
  ASSERT_EQ(histories[2].count, 5);
  // Code 4 fills the whole layer with a colour, so nothing drawn earlier matters any more; the
  // list restarts and this entry lands in slot 0.
  addOperation(2, true, 4, Params({2, 10, 20, 30}), -1);
  EXPECT_EQ(histories[2].count, 1);
  EXPECT_EQ(histories[2].codes[0], 4);
  EXPECT_TRUE(SamePixel(readPixel(2, 3, 3), Rgb{10, 20, 30}));
  // Code 30 inverts the pixels already there, so it must be appended: 255 - 10 = 245, 255 - 20 =
  // 235, 255 - 30 = 225.
  addOperation(2, true, 30, Params({2, 2}), -1);
  EXPECT_EQ(histories[2].count, 2);
  EXPECT_TRUE(SamePixel(readPixel(2, 3, 3), Rgb{245, 235, 225}));
  // An index overwrites without running and without changing count.
  addOperation(2, true, 4, Params({2, 1, 1, 1}), 1);
  EXPECT_EQ(histories[2].count, 2);
  EXPECT_EQ(histories[2].codes[1], 4);
  EXPECT_TRUE(SamePixel(readPixel(2, 3, 3), Rgb{245, 235, 225}));
}

TEST_F(History, UndoReplaysOrLeavesPixels) {
  addOperation(1, true, 4, Params({1, 10, 20, 30}), -1);
  addOperation(1, true, 30, Params({1, 1}), -1);
  // With false the last entry goes but nothing is replayed, so the pixels no longer match what the
  // shortened list describes.
  undoOperation(1, false);
  EXPECT_EQ(histories[1].count, 1);
  EXPECT_TRUE(SamePixel(readPixel(1, 0, 0), Rgb{245, 235, 225}));  // pixels stay
  addOperation(1, true, 30, Params({1, 1}), -1);
  undoOperation(1, true);
  EXPECT_TRUE(SamePixel(readPixel(1, 0, 0), Rgb{10, 20, 30}));  // the remaining entry ran again
  // No entry is left to run, yet the pixels must not stay at 10, 20, 30: the layer returns to
  // black.
  undoOperation(1, true);
  EXPECT_EQ(histories[1].count, 0);
  EXPECT_TRUE(SamePixel(readPixel(1, 0, 0), Rgb{0, 0, 0}));
}

TEST_F(History, StrayLayersAndIndicesAreIgnored) {
  // Copies the whole record, so the memcmp below also notices a write into slots past count.
  const LayerHistory before = histories[0];
  addOperation(5, true, 4, Params({0, 1, 2, 3}), -1);
  addOperation(-1, true, 4, Params({0, 1, 2, 3}), -1);
  // Slots run from 0 to 99, so 100 is the first index past the end.
  setOperation(0, 100, 4, Params({0, 1, 2, 3}));
  setOperation(0, -1, 4, Params({0, 1, 2, 3}));
  undoOperation(7, true);
  EXPECT_EQ(std::memcmp(&before, &histories[0], sizeof before), 0);
  // A full list takes no more entries.
  for (int i = 0; i < 101; ++i) addOperation(0, false, 30, Params({0, 0}), -1);
  // Code 30 appends, so the 101st call meets a full list and is turned away. A generator code
  // would restart the list each time and leave the count at 1.
  EXPECT_EQ(histories[0].count, TexMaxOperations);
}

TEST(InitLayers, ResetsCountsOnlyAndClearsTheLayers) {
  initLayers(8, 8);
  // Leaves a mark in each thing the second initLayers call might reset: the count, a stored code,
  // the pixels and the random state.
  histories[3].count = 7;
  histories[3].codes[0] = 33;
  fillLayer(3, 99);
  randSeed = 4242;
  initLayers(8, 8);
  EXPECT_EQ(histories[3].count, 0);
  EXPECT_EQ(histories[3].codes[0], 33);
  EXPECT_EQ(randSeed, 4242u);
  EXPECT_EQ(layers[3], std::vector<uint8_t>(8 * 8 * 3, 0));
  // The mask is the width less one. It wraps a column with a bitwise and, which works only for
  // widths that are powers of two.
  EXPECT_EQ(widthMask, 7);
  EXPECT_EQ(layers[TexScratchLayer].size(), 8u * 8 * 3);
  // There is no fixture here, so the test releases the layers itself.
  freeLayers();
  randSeed = 0;
}

}  // namespace
