// The filters: the values the kernels fix, wrapping at the edges, and that naming the same
// layer as source and destination changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "texgen/filters.h"
#include "texgen/generators.h"
#include "texgen/layers.h"

namespace {

class Filters : public LayerTest {};

void SetGrey(int layer, int32_t x, int32_t y, uint8_t v) { writePixel(layer, x, y, Rgb{v, v, v}); }

TEST_F(Filters, SingleWhitePixelThroughEachKernel) {
  struct Case {
    const char* name;
    std::function<void(int, int)> run;
    // Expected red values on the 5 x 5 window around the pixel at (8, 8).
    std::vector<std::vector<int>> window;
  };
  const std::vector<Case> cases = {
      {"blur", blurLayer,
       {{0, 0, 0, 0, 0}, {0, 15, 31, 15, 0}, {0, 31, 63, 31, 0}, {0, 15, 31, 15, 0}, {0, 0, 0, 0, 0}}},
      {"sharpen", sharpenLayer,
       {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 255, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
      {"median", medianLayer,
       {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
      {"erode", erodeLayer,
       {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
      {"dilate", dilateLayer,
       {{0, 0, 0, 0, 0}, {0, 255, 255, 255, 0}, {0, 255, 255, 255, 0}, {0, 255, 255, 255, 0},
        {0, 0, 0, 0, 0}}},
      {"edgeH", edgeHLayer,
       {{0, 0, 0, 0, 0}, {0, 255, 255, 255, 0}, {0, 0, 0, 0, 0}, {0, 255, 255, 255, 0},
        {0, 0, 0, 0, 0}}},
      {"edgeV", edgeVLayer,
       {{0, 0, 0, 0, 0}, {0, 255, 0, 255, 0}, {0, 255, 0, 255, 0}, {0, 255, 0, 255, 0},
        {0, 0, 0, 0, 0}}},
      {"motionBlur 1", [](int s, int d) { motionBlur(s, d, 1); },
       {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 63, 127, 63, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    fillLayer(0, 0);
    SetGrey(0, 8, 8, 255);
    c.run(0, 1);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        EXPECT_EQ(readPixel(1, 8 + dx, 8 + dy).r, c.window[dy + 2][dx + 2])
            << c.name << " at offset " << dx << "," << dy;
  }
}

TEST_F(Filters, FlatLayers) {
  struct Case {
    const char* name;
    std::function<void(int, int)> run;
    uint8_t in, out;
  };
  const std::vector<Case> cases = {
      {"blur", blurLayer, 201, 201},       {"sharpen", sharpenLayer, 100, 100},
      {"emboss", embossLayer, 37, 181},    {"emboss", embossLayer, 255, 181},
      {"edgeH", edgeHLayer, 90, 0},        {"median", medianLayer, 66, 66},
      {"invert", invertLayer, 200, 55},    {"motionBlur 5", [](int s, int d) { motionBlur(s, d, 5); }, 99, 99},
  };
  for (const Case& c : cases) {
    fillLayer(0, c.in);
    c.run(0, 1);
    EXPECT_EQ(layers[1], std::vector<uint8_t>(layers[1].size(), c.out)) << c.name << " of " << int(c.in);
  }
}

TEST_F(Filters, WoodRotation) {
  struct Case {
    int rotation;
    uint8_t in, out;
  };
  const std::vector<Case> cases = {
      {4, 0x12, 0x21}, {1, 0x81, 0x03}, {0, 0x12, 0x12}, {8, 0x12, 0x12}, {7, 0x03, 0x81},
      // Counts outside 0 … 8 follow the machine's 5-bit shift counts: defined, not meaningful.
      {12, 0x12, 0x00}, {-4, 0x12, 0x00}, {33, 0x81, 0x03},
  };
  for (const Case& c : cases) {
    fillLayer(0, c.in);
    woodLayer(0, 1, c.rotation);
    EXPECT_EQ(layers[1][0], c.out) << "rotation " << c.rotation << " of " << int(c.in);
  }
}

TEST_F(Filters, InvertTwiceRestores) {
  FillPattern(0);
  const std::vector<uint8_t> before = layers[0];
  invertLayer(0, 0);
  invertLayer(0, 0);
  EXPECT_EQ(layers[0], before);
}

TEST_F(Filters, EdgeVOnHalfBlackLayerWrapsAround) {
  useSize(256, 8);
  for (int32_t y = 0; y < layerHeight; ++y)
    for (int32_t x = 128; x < 256; ++x) SetGrey(0, x, y, 255);
  edgeVLayer(0, 1);
  for (int32_t x = 0; x < 256; ++x) {
    const int expected = (x == 0 || x == 127 || x == 128 || x == 255) ? 255 : 0;
    ASSERT_EQ(readPixel(1, x, 3).r, expected) << "column " << x;
  }
}

TEST_F(Filters, NeighbourhoodsWrapAtEveryEdge) {
  // A bright last column reaches the first column, a bright last row the first row.
  struct Case {
    const char* name;
    std::function<void(int, int)> run;
    bool column;
  };
  const std::vector<Case> cases = {
      {"sharpen", sharpenLayer, true}, {"edgeV", edgeVLayer, true}, {"blur", blurLayer, true},
      {"edgeH", edgeHLayer, false},     {"sharpen", sharpenLayer, false}, {"dilate", dilateLayer, false},
  };
  for (const Case& c : cases) {
    fillLayer(0, 100);
    for (int32_t i = 0; i < 16; ++i) {
      if (c.column)
        SetGrey(0, 15, i, 255);
      else
        SetGrey(0, i, 15, 255);
    }
    c.run(0, 1);
    const Rgb first = c.column ? readPixel(1, 0, 5) : readPixel(1, 5, 0);
    const Rgb middle = c.column ? readPixel(1, 7, 5) : readPixel(1, 5, 7);
    EXPECT_NE(first.r, middle.r) << c.name << (c.column ? " column" : " row");
  }
}

TEST_F(Filters, MedianIsTheFifthOfNine) {
  // Neighbourhood of (5, 5): 9 8 7 / 6 5 4 / 3 2 1 rising to the top-left, zeros elsewhere.
  const int values[3][3] = {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}};
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 3; ++dx) SetGrey(0, 4 + dx, 4 + dy, static_cast<uint8_t>(values[dy][dx] * 20));
  medianLayer(0, 1);
  erodeLayer(0, 2);
  dilateLayer(0, 3);
  EXPECT_EQ(readPixel(1, 5, 5).r, 100);
  EXPECT_EQ(readPixel(2, 5, 5).r, 20);
  EXPECT_EQ(readPixel(3, 5, 5).r, 180);
  // Random neighbourhoods with many ties: the fifth largest of the nine sorted values.
  useSize(64, 64);
  randSeed = 99;
  for (uint8_t& b : layers[0]) b = static_cast<uint8_t>(nextRandom() % 7 * 40);
  medianLayer(0, 1);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c) {
        std::vector<int> nine;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) nine.push_back(pixelAt(0, x + dx, y + dy)[c]);
        std::sort(nine.begin(), nine.end());
        ASSERT_EQ(pixelAt(1, x, y)[c], nine[4]) << x << "," << y << " channel " << c;
      }
}

TEST_F(Filters, MotionBlurEqualsTheTriangleSum) {
  useSize(16, 4);
  FillPattern(0);
  // Radii shorter than, equal to and longer than the row (the window wraps several times).
  for (int radius : {0, 1, 3, 15, 16, 40}) {
    motionBlur(0, 1, radius);
    for (int32_t y = 0; y < layerHeight; ++y)
      for (int32_t x = 0; x < layerWidth; ++x)
        for (int c = 0; c < 3; ++c) {
          int64_t sum = 0;
          for (int i = -radius; i <= radius; ++i)
            sum += (radius + 1 - std::abs(i)) * pixelAt(0, x + i, y)[c];
          ASSERT_EQ(pixelAt(1, x, y)[c], sum / ((radius + 1) * (radius + 1)))
              << "radius " << radius << " at " << x << "," << y << " channel " << c;
        }
  }
}

TEST_F(Filters, MakeTilableBlendsOutsideTheDiscOnly) {
  useSize(32, 32);
  FillPattern(0);
  fillLayer(1, 42);
  makeTilable(0, 1, 8);  // disc of radius 8 around (16, 16)
  EXPECT_TRUE(SamePixel(readPixel(1, 16, 16), Rgb{42, 42, 42}));
  EXPECT_TRUE(SamePixel(readPixel(1, 20, 16), Rgb{42, 42, 42}));
  // At the corner every sample weighs 0.25.
  for (int c = 0; c < 3; ++c) {
    const int sum = pixelAt(0, 0, 0)[c] + pixelAt(0, 31, 0)[c] + pixelAt(0, 31, 31)[c] +
                    pixelAt(0, 0, 31)[c];
    EXPECT_EQ(pixelAt(1, 0, 0)[c], sum / 4) << "channel " << c;
  }
  // Border 0 on a square layer: the disc touches the edge midpoints; away from them every
  // edge pixel blends all four samples equally, so the left and right columns match. (The
  // centre is (16, 16), so column 31 stays inside the disc for rows 11 … 21.)
  makeTilable(0, 2, 0);
  for (int32_t y = 0; y < 32; ++y) {
    if (y > 10 && y < 22) continue;
    EXPECT_TRUE(SamePixel(readPixel(2, 0, y), readPixel(2, 31, y))) << "row " << y;
  }
}

TEST_F(Filters, SameLayerAsSourceAndDestination) {
  struct Case {
    const char* name;
    std::function<void(int, int)> run;
  };
  const std::vector<Case> cases = {
      {"invert", invertLayer},
      {"emboss", embossLayer},
      {"wood", [](int s, int d) { woodLayer(s, d, 3); }},
      {"blur", blurLayer},
      {"sharpen", sharpenLayer},
      {"edgeH", edgeHLayer},
      {"edgeV", edgeVLayer},
      {"motionBlur", [](int s, int d) { motionBlur(s, d, 4); }},
      {"median", medianLayer},
      {"erode", erodeLayer},
      {"dilate", dilateLayer},
  };
  for (const Case& c : cases) {
    FillPattern(0);
    FillPattern(2);
    c.run(0, 1);
    c.run(2, 2);
    EXPECT_EQ(layers[1], layers[2]) << c.name;
  }
  // makeTilable differs only inside its disc, where dst keeps its own previous pixels.
  FillPattern(0);
  FillPattern(2);
  fillLayer(1, 0);
  makeTilable(0, 1, 4);
  makeTilable(2, 2, 4);
  for (int32_t y = 0; y < layerHeight; ++y)
    for (int32_t x = 0; x < layerWidth; ++x) {
      const bool inside = (x - 8) * (x - 8) + (y - 8) * (y - 8) <= 16;
      const Rgb expected = inside ? readPixel(0, x, y) : readPixel(1, x, y);
      EXPECT_TRUE(SamePixel(readPixel(2, x, y), expected)) << x << "," << y;
    }
}

}  // namespace

// The operations that share their rows between two threads (from 64 rows up), in one chain at
// the production's size, each step's layers hashed (values of the single-threaded build): a
// row computed from another band's output, or a band boundary off by one, shows here.
TEST(RowBandGolden, ChainAt256) {
  initLayers(256, 256);
  randSeed = 0;
  FillPattern(0);
  const struct {
    const char* what;
    std::function<void()> run;
    uint64_t hash;
  } steps[] = {
      {"blobsLayer colour", [] { blobsLayer(1, 4711, 12, true); }, 0xabf8273052a98ee4ull},
      {"blobsLayer grey", [] { blobsLayer(2, 99, 16, false); }, 0x8728d33b6c122c7eull},
      {"particle", [] { particle(3, 0.9f); }, 0x8c22acce836581bbull},
      {"embossLayer", [] { embossLayer(0, 4); }, 0x56a387340ee5b2cfull},
      {"blurLayer", [] { blurLayer(4, 4); }, 0x0ca15c2d99a38f37ull},
      {"sharpenLayer", [] { sharpenLayer(0, 2); }, 0x2c7e78173a7b3311ull},
      {"edgeHLayer", [] { edgeHLayer(1, 3); }, 0xeb4f6929dd30ed03ull},
      {"edgeVLayer", [] { edgeVLayer(0, 3); }, 0xcda2e3fbaee7fb00ull},
      {"medianLayer", [] { medianLayer(2, 2); }, 0x2ce4edf568e7e530ull},
  };
  for (const auto& step : steps) {
    step.run();
    EXPECT_EQ(LayersHash(), step.hash) << step.what;
  }
  freeLayers();
}
