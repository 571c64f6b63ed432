// The generators: random draws and their order, the interpolation grid, and the values the
// simple patterns fix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_fixture.h"
#include "texgen/generators.h"
#include "texgen/layers.h"

namespace {

class Generators : public LayerTest {};

bool AllPixels(int layer, Rgb c) {
  for (int32_t y = 0; y < layerHeight; ++y)
    for (int32_t x = 0; x < layerWidth; ++x)
      if (!SamePixel(readPixel(layer, x, y), c)) return false;
  return true;
}

TEST_F(Generators, SubPlasmaStepOneTakesEveryPixelFromItsOwnDraws) {
  // Grey: one draw per pixel; colour: red, green, blue in that order.
  for (bool colour : {false, true}) {
    subPlasma(0, 1, 777, 256, colour);
    randSeed = 777;
    bool same = true;
    for (int32_t y = 0; y < layerHeight; ++y)
      for (int32_t x = 0; x < layerWidth; ++x) {
        const uint8_t r = static_cast<uint8_t>(nextRandom() & 255);
        const uint8_t g = colour ? static_cast<uint8_t>(nextRandom() & 255) : r;
        const uint8_t b = colour ? static_cast<uint8_t>(nextRandom() & 255) : r;
        same = same && SamePixel(readPixel(0, x, y), Rgb{r, g, b});
      }
    EXPECT_TRUE(same) << "colour " << colour;
  }
}

TEST_F(Generators, SubPlasmaAmplitudeOneIsBlackButDrawsAndSeedZeroContinues) {
  subPlasma(0, 1, 5, 1, false);
  EXPECT_TRUE(AllPixels(0, Rgb{0, 0, 0}));
  randSeed = 5;
  for (int i = 0; i < layerWidth * layerHeight; ++i) nextRandom();
  const uint32_t afterDraws = randSeed;
  randSeed = 5;
  subPlasma(0, 1, 5, 1, false);
  EXPECT_EQ(randSeed, afterDraws);
  // Seed 0 continues from the running state; the same non-zero seed repeats the layer.
  subPlasma(1, 4, 0, 256, true);
  subPlasma(2, 4, 0, 256, true);
  EXPECT_NE(layers[1], layers[2]);
  subPlasma(1, 4, 31337, 256, true);
  subPlasma(2, 4, 31337, 256, true);
  EXPECT_EQ(layers[1], layers[2]);
}

TEST_F(Generators, SubPlasmaGridKeepsItsDrawsAndBlendsHalfwayExactly) {
  subPlasma(0, 4, 99, 256, false);
  randSeed = 99;
  std::vector<uint8_t> grid;
  for (int i = 0; i < 16; ++i) grid.push_back(static_cast<uint8_t>(nextRandom() & 255));
  auto point = [&](int gx, int gy) { return grid[(gy & 3) * 4 + (gx & 3)]; };
  for (int gy = 0; gy < 4; ++gy)
    for (int gx = 0; gx < 4; ++gx) {
      EXPECT_EQ(readPixel(0, gx * 4, gy * 4).r, point(gx, gy));
      // Halfway to the right neighbour (which wraps for the last column) the weights are 0.5.
      EXPECT_EQ(readPixel(0, gx * 4 + 2, gy * 4).r, (point(gx, gy) + point(gx + 1, gy)) / 2)
          << gx << "," << gy;
      EXPECT_EQ(readPixel(0, gx * 4, gy * 4 + 2).r, (point(gx, gy) + point(gx, gy + 1)) / 2);
    }
}

TEST_F(Generators, SubPlasmaCellsLargerThanTheLayerWrapOntoThemselves) {
  // Every blend of every cell, written in place in order, against the plasma's result: steps
  // that do not divide the size, one equal to it, and ones larger than the layer in one or
  // both directions.
  useSize(8, 16);
  for (int step : {3, 8, 12, 20, 37}) {
    subPlasma(0, step, 4711, 256, false);
    fillLayer(1, 0);
    randSeed = 4711;
    for (int32_t y = 0; y < layerHeight; y += step)
      for (int32_t x = 0; x < layerWidth; x += step) {
        const uint8_t v = static_cast<uint8_t>(nextRandom() & 255);
        writePixel(1, x, y, Rgb{v, v, v});
      }
    const float s = static_cast<float>(1.0L / step);
    for (int32_t y0 = 0; y0 < layerHeight; y0 += step)
      for (int32_t x0 = 0; x0 < layerWidth; x0 += step) {
        const Rgb c00 = readPixel(1, x0, y0), c10 = readPixel(1, x0 + step, y0);
        const Rgb c01 = readPixel(1, x0, y0 + step), c11 = readPixel(1, x0 + step, y0 + step);
        for (int i = 0; i < step; ++i)
          for (int j = 0; j < step; ++j)
            writePixel(1, x0 + j, y0 + i,
                       cosineBlend(c00, c10, c01, c11,
                                   static_cast<float>(static_cast<long double>(s) * j),
                                   static_cast<float>(static_cast<long double>(s) * i)));
      }
    EXPECT_EQ(layers[0], layers[1]) << "step " << step;
  }
}

TEST_F(Generators, PerlinNoiseOctaves) {
  // One octave, or an amplitude that halves to 0, leaves the layer black.
  perlinNoise(0, 8, 5, 256, 128, 1, false);
  EXPECT_TRUE(AllPixels(0, Rgb{0, 0, 0}));
  perlinNoise(0, 8, 5, 256, 0, 4, false);
  EXPECT_TRUE(AllPixels(0, Rgb{0, 0, 0}));
  // Two octaves: the base's draws, then one plasma of half the step and amplitude
  // (256 * 128) >> 8 from the continuing sequence.
  perlinNoise(0, 8, 5, 256, 128, 2, true);
  subPlasma(1, 8, 5, 1, true);
  subPlasma(2, 4, 0, 128, true);
  EXPECT_EQ(layers[0], layers[2]);
  // Step 1 halves to 0 at once: black.
  perlinNoise(0, 1, 5, 256, 256, 8, false);
  EXPECT_TRUE(AllPixels(0, Rgb{0, 0, 0}));
}

TEST_F(Generators, PerlinNoiseSaturatesTheSum) {
  perlinNoise(0, 8, 3, 256, 512, 3, false);
  // Second and third octaves have amplitude 512 and 1024 (values up to 255 each); the sum
  // saturates instead of wrapping.
  subPlasma(1, 8, 3, 1, false);
  subPlasma(2, 4, 0, 512, false);
  subPlasma(3, 2, 0, 1024, false);
  for (size_t i = 0; i < layers[0].size(); ++i) {
    const int sum = layers[2][i] + layers[3][i];
    ASSERT_EQ(layers[0][i], sum > 255 ? 255 : sum) << "byte " << i;
  }
}

TEST_F(Generators, SinePlasmaValues) {
  sinePlasma(0, 1.0f, 0.0f, 256.0f);
  // Row 0: r = 127; x = 0 gives 127, x = 1 gives truncate(sin(1) * 63.5 + 127) = 180.
  EXPECT_EQ(readPixel(0, 0, 0).r, 127);
  EXPECT_EQ(readPixel(0, 1, 0).r, 180);
  EXPECT_EQ(readPixel(0, 1, 0).g, 180);
  sinePlasma(0, 0.37f, 0.21f, 256.0f);
  int highest = 0;
  for (uint8_t v : layers[0]) highest = v > highest ? v : highest;
  EXPECT_LE(highest, 254);
  // Amplitude 512 doubles the values and lets them wrap: 127 * 2 = 254, 180.4 * 2 = 360 → 104.
  sinePlasma(0, 1.0f, 0.0f, 512.0f);
  EXPECT_EQ(readPixel(0, 0, 0).r, 254);
  EXPECT_EQ(readPixel(0, 1, 0).r, 104);
}

TEST_F(Generators, ParticleGlow) {
  particle(0, 0.0f);
  EXPECT_TRUE(AllPixels(0, Rgb{255, 255, 255}));
  particle(0, 1.0f);
  struct Case {
    int32_t x, y;
    uint8_t value;
  };
  // Centre 255; an edge midpoint is one half-width away: 255 - 180 = 75; the corner's
  // fastSqrt(2) = 1.5 half-widths gives 0.
  for (const Case& c : {Case{8, 8, 255}, Case{0, 8, 75}, Case{8, 0, 75}, Case{0, 0, 0}})
    EXPECT_EQ(readPixel(0, c.x, c.y).r, c.value) << c.x << "," << c.y;
}

TEST_F(Generators, ColorLayerKeepsLowBits) {
  colorLayer(0, 300, -1, 18);
  EXPECT_TRUE(AllPixels(0, Rgb{44, 255, 18}));
}

TEST_F(Generators, CheckerBoardCells) {
  useSize(256, 256);
  const Rgb one{255, 0, 0}, two{0, 0, 255};
  struct Case {
    int cw, ch;
    int32_t x, y;
    Rgb expected;
  };
  const std::vector<Case> cases = {
      {32, 32, 0, 0, two},    {32, 32, 31, 31, two}, {32, 32, 32, 0, one},
      {32, 32, 0, 32, one},   {32, 32, 32, 32, two}, {32, 32, 255, 255, two},
      // 256 = 10 cells of 24 and a part cell: the extra toggle keeps each cell's rows alike
      // and the cell rows alternating.
      {24, 24, 0, 0, two},    {24, 24, 0, 1, two},   {24, 24, 0, 24, one},
      {24, 24, 24, 1, one},   {24, 24, 250, 0, two},
      // 256 = 5 cells of 48 and a part: no extra toggle needed.
      {48, 48, 0, 0, two},    {48, 48, 0, 1, two},   {48, 48, 0, 48, one},
  };
  for (const Case& c : cases) {
    checkerBoardLayer(0, c.cw, c.ch, 255, 0, 0, 0, 0, 255);
    EXPECT_TRUE(SamePixel(readPixel(0, c.x, c.y), c.expected))
        << "cells " << c.cw << "x" << c.ch << " at " << c.x << "," << c.y;
  }
}

TEST_F(Generators, BlobsDrawsAndPeak) {
  fillLayer(0, 77);
  blobsLayer(0, 4321, 0, true);
  EXPECT_TRUE(AllPixels(0, Rgb{0, 0, 0}));
  EXPECT_EQ(randSeed, 4321u);
  // One grey blob: its centre holds truncate(strength), from the draws x, y, strength.
  useSize(64, 64);
  blobsLayer(0, 4321, 1, false);
  randSeed = 4321;
  const int32_t bx = static_cast<int32_t>(((nextRandom() * 64u) >> 8) & 63u);
  const int32_t by = static_cast<int32_t>(((nextRandom() * 64u) >> 8) & 63u);
  const float strength =
      static_cast<float>(150.0L * (0.1L + (nextRandom() & 255u) * 0.00392156862745L));
  EXPECT_EQ(readPixel(0, bx, by).r, static_cast<uint8_t>(strength));
  EXPECT_EQ(readPixel(0, bx, by).b, static_cast<uint8_t>(strength));
}

TEST_F(Generators, MandelBrotEscapeColours) {
  struct Case {
    float x0, y0;
    Rgb expected;
  };
  const std::vector<Case> cases = {
      {0.0f, 0.0f, {255, 0, 0}},    // never escapes
      {10.0f, 10.0f, {0, 255, 255}},  // |c|^2 > 16 at the first test
      {3.0f, 0.0f, {1, 254, 254}},  // 9, then z = 12: escapes after one step
  };
  for (const Case& c : cases) {
    mandelBrot(0, c.x0, 0.0f, c.y0, 0.0f, 16.0f);
    EXPECT_TRUE(SamePixel(readPixel(0, 5, 5), c.expected)) << c.x0 << "," << c.y0;
  }
}

TEST_F(Generators, CellMachineRules) {
  useSize(64, 64);
  cellMachine(0, 12345, 0);
  int whites = 0;
  for (int32_t x = 0; x < layerWidth; ++x) whites += readPixel(0, x, 0).r == 255;
  ASSERT_GT(whites, 0) << "pick a seed whose first row has live cells";
  for (int32_t y = 1; y < layerHeight; ++y)
    for (int32_t x = 0; x < layerWidth; ++x) ASSERT_EQ(readPixel(0, x, y).r, 0);
  cellMachine(1, 12345, 255);
  EXPECT_EQ(std::vector<uint8_t>(layers[1].begin(), layers[1].begin() + 64 * 3),
            std::vector<uint8_t>(layers[0].begin(), layers[0].begin() + 64 * 3));
  for (int32_t x = 0; x < layerWidth; ++x) EXPECT_EQ(readPixel(1, x, 1).r, 255);
  // Rule 2 (index 1: only the left neighbour alive) moves a lone cell one column right.
  cellMachine(2, 12345, 2);
  for (int32_t x = 0; x < layerWidth; ++x) {
    const bool alone = readPixel(2, x, 0).r && !readPixel(2, x - 1, 0).r &&
                       !readPixel(2, x + 1, 0).r && !readPixel(2, x + 2, 0).r;
    if (!alone) continue;
    EXPECT_EQ(readPixel(2, x + 1, 1).r, 255) << "column " << x;
    EXPECT_EQ(readPixel(2, x, 1).r, 0) << "column " << x;
  }
}

}  // namespace
