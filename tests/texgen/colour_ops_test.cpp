// The combine and colour operations: values of the documented examples, the HSV model and
// its hue wrap, and the fixed random scatter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "texgen/colour_ops.h"
#include "texgen/layers.h"

namespace {

class ColourOps : public ::testing::Test {
 protected:
  void SetUp() override { initLayers(16, 16); }
  void TearDown() override { freeLayers(); }
};

void fillRgb(int layer, Rgb c) {
  for (int32_t y = 0; y < layerHeight; ++y)
    for (int32_t x = 0; x < layerWidth; ++x) writePixel(layer, x, y, c);
}

// Every colour of a coarse RGB grid, one per pixel (needs 64 x 64 = 4096 pixels).
void fillColourGrid(int layer) {
  for (int32_t i = 0; i < layerWidth * layerHeight; ++i) {
    const int r = (i % 16) * 17, g = (i / 16 % 16) * 17, b = (i / 256 % 16) * 17;
    writePixel(layer, i % layerWidth, i / layerWidth,
               Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  }
}

TEST_F(ColourOps, CombineExamples) {
  struct Case {
    const char* what;
    uint8_t a, b;
    std::function<void()> run;
    uint8_t want;
  };
  const std::vector<Case> cases = {
      {"add halves of equal layers", 201, 201, [] { addLayers(0, 1, 2, 0.5f, 0.5f); }, 201},
      {"add saturates", 200, 100, [] { addLayers(0, 1, 2, 1.0f, 1.0f); }, 255},
      {"add clamps below", 200, 100, [] { addLayers(0, 1, 2, -1.0f, 1.0f); }, 0},
      {"add truncates", 10, 3, [] { addLayers(0, 1, 2, 0.25f, 0.25f); }, 3},
      {"mul white by white", 255, 255, [] { mulLayers(0, 1, 2, 1.0f, 1.0f); }, 255},
      {"mul half by half", 128, 128, [] { mulLayers(0, 1, 2, 1.0f, 1.0f); }, 64},
      {"mul with an overflowing factor on black", 0, 0, [] { mulLayers(0, 1, 2, 1e30f, 1e30f); }, 0},
      {"min tie writes B", 10, 20, [] { minCombineLayers(0, 1, 2, 2.0f, 1.0f); }, 20},
      {"max tie writes B", 10, 20, [] { maxCombineLayers(0, 1, 2, 2.0f, 1.0f); }, 20},
      {"min by weighted value, unweighted out", 100, 60, [] { minCombineLayers(0, 1, 2, 0.5f, 1.0f); }, 100},
      {"max by weighted value, unweighted out", 100, 60, [] { maxCombineLayers(0, 1, 2, 0.5f, 1.0f); }, 60},
      {"xor of a layer with itself", 173, 173, [] { xorLayers(0, 1, 2, 1.0f, 1.0f); }, 0},
      {"xor keeps the low 8 bits", 200, 1, [] { xorLayers(0, 1, 2, 2.0f, 1.0f); }, (400 ^ 1) & 255},
      {"or", 0x50, 0x0F, [] { orLayers(0, 1, 2, 1.0f, 1.0f); }, 0x5F},
      {"or truncates the weighted values", 9, 0, [] { orLayers(0, 1, 2, 0.5f, 1.0f); }, 4},
      {"and keeps the low 8 bits", 200, 255, [] { andLayers(0, 1, 2, 2.0f, 1.0f); }, 400 & 255},
  };
  for (const Case& c : cases) {
    fillRgb(0, Rgb{c.a, c.a, c.a});
    fillRgb(1, Rgb{c.b, c.b, c.b});
    c.run();
    EXPECT_EQ(readPixel(2, 3, 5).g, c.want) << c.what;
  }
}

// The weighted combinations against their extended-precision definitions for every pair of
// channel values, at weights that take the double loops and weights that do not (sums not
// exact in double, an overflowing factor).
TEST(CombineLayers, EveryPairOfValuesAsTheExtendedDefinition) {
  using Ext = long double;
  initLayers(256, 256);
  // Byte i of A and B: every pair (a, b) at least once.
  for (size_t i = 0; i < layerBytes(); ++i) {
    layers[0][i] = static_cast<uint8_t>(i);
    layers[1][i] = static_cast<uint8_t>(i >> 8);
  }
  auto clamp = [](float v) -> uint8_t {
    if (v >= 255.0f) return 255;
    if (v <= 0.0f) return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(v));
  };
  const std::pair<float, float> weights[] = {
      {0.5f, 0.5f}, {0.7f, 1.3f},     {1e-6f, 3.0f},   {-0.3f, 2.5f},   {0.1f, 0.15f},
      {1.0f, 0.0f}, {1e20f, 1e-20f}, {3e-38f, 1.0f}, {1e-45f, -1e-45f}, {1e30f, 1e30f},
  };
  for (const auto& w : weights) {
    const float wa = w.first, wb = w.second;
    const float k = static_cast<float>(static_cast<Ext>(wa) * wb * 0.00392156862745L);
    const struct {
      const char* what;
      std::function<void()> run;
      std::function<uint8_t(uint8_t, uint8_t)> want;
    } ops[] = {
        {"add", [=] { addLayers(0, 1, 2, wa, wb); },
         [=](uint8_t a, uint8_t b) { return clamp(static_cast<float>(static_cast<Ext>(wa) * a + static_cast<Ext>(wb) * b)); }},
        {"mul", [=] { mulLayers(0, 1, 2, wa, wb); },
         [=](uint8_t a, uint8_t b) { return clamp(static_cast<float>(static_cast<Ext>(a * b) * k)); }},
        {"min", [=] { minCombineLayers(0, 1, 2, wa, wb); },
         [=](uint8_t a, uint8_t b) { return static_cast<Ext>(wa) * a < static_cast<Ext>(wb) * b ? a : b; }},
        {"max", [=] { maxCombineLayers(0, 1, 2, wa, wb); },
         [=](uint8_t a, uint8_t b) { return static_cast<Ext>(wb) * b < static_cast<Ext>(wa) * a ? a : b; }},
    };
    for (const auto& op : ops) {
      op.run();
      for (size_t i = 0; i < layerBytes(); ++i)
        ASSERT_EQ(layers[2][i], op.want(layers[0][i], layers[1][i]))
            << op.what << " " << wa << ", " << wb << " at byte " << i;
    }
  }
  freeLayers();
}

TEST_F(ColourOps, ColourExamples) {
  struct Case {
    const char* what;
    Rgb in;
    std::function<void()> run;
    Rgb want;
  };
  const std::vector<Case> cases = {
      {"scale RGB per channel", {100, 200, 50}, [] { scaleLayerRGB(0, 1, 1.5f, 2.0f, -1.0f); }, {150, 255, 0}},
      {"adjust RGB by +256", {0, 100, 255}, [] { adjustLayerRGB(0, 1, 256, 256, 256); }, {255, 255, 255}},
      {"adjust RGB by -256", {0, 100, 255}, [] { adjustLayerRGB(0, 1, -256, -256, -256); }, {0, 0, 0}},
      {"adjust RGB by a huge offset", {0, 100, 255}, [] { adjustLayerRGB(0, 1, 2147483647, -2147483647 - 1, 1); }, {255, 0, 255}},
      {"sine of frequency 0", {0, 100, 255}, [] { sineLayerRGB(0, 1, 0.0f, 0.0f, 0.0f); }, {127, 127, 127}},
      // 127.5 * (1 + sin(single(pi / 2) * S)): the single pi/2 is a little too large, so S = 1
      // falls just short of 255 and S = 2 of 127.5.
      {"sine peaks and troughs", {1, 3, 2}, [] { sineLayerRGB(0, 1, 0.5f, 0.5f, 0.5f); }, {254, 0, 127}},
      {"equalize a flat layer", {40, 0, 255}, [] { equalizeRGB(0, 1); }, {255, 255, 255}},
      {"stretch a flat layer", {40, 0, 255}, [] { stretchRGB(0, 1); }, {40, 0, 255}},
      // A grey has no hue (-1); with saturation its hue is -1 + 0, which wraps to 359.
      {"grey gaining saturation", {100, 100, 100}, [] { adjustLayerHSV(0, 1, 0.0f, 0.5f, 0.0f); }, {100, 50, 50}},
      {"hue turned by 120", {200, 0, 0}, [] { adjustLayerHSV(0, 1, 120.0f, 0.0f, 0.0f); }, {0, 200, 0}},
      {"value halved", {200, 100, 0}, [] { scaleLayerHSV(0, 1, 1.0f, 1.0f, 0.5f); }, {100, 50, 0}},
      {"value clamped at 255", {200, 100, 0}, [] { scaleLayerHSV(0, 1, 1.0f, 1.0f, 4.0f); }, {255, 127, 0}},
      {"saturation removed", {200, 100, 0}, [] { scaleLayerHSV(0, 1, 1.0f, 0.0f, 1.0f); }, {200, 200, 200}},
  };
  for (const Case& c : cases) {
    fillRgb(0, c.in);
    c.run();
    const Rgb got = readPixel(1, 7, 2);
    EXPECT_EQ(got.r, c.want.r) << c.what;
    EXPECT_EQ(got.g, c.want.g) << c.what;
    EXPECT_EQ(got.b, c.want.b) << c.what;
  }
}

TEST_F(ColourOps, StretchKeepsAChannelInsideItsRange) {
  initLayers(64, 64);
  for (int32_t i = 0; i < 64 * 64; ++i) {
    const uint8_t v = static_cast<uint8_t>(50 + (i * 37) % 51);
    writePixel(0, i % 64, i / 64, Rgb{v, static_cast<uint8_t>(i % 256), 0});
  }
  stretchRGB(0, 1);
  uint8_t lo = 255, hi = 0;
  for (int32_t i = 0; i < 64 * 64; ++i) {
    lo = std::min(lo, readPixel(1, i % 64, i / 64).r);
    hi = std::max(hi, readPixel(1, i % 64, i / 64).r);
  }
  EXPECT_GE(lo, 50);
  EXPECT_LE(hi, 100);
  EXPECT_GT(hi, lo);
  // The green channel spans 0 ... 255: plain equalisation there.
  equalizeRGB(0, 2);
  for (int32_t i = 0; i < 64 * 64; ++i)
    ASSERT_EQ(readPixel(1, i % 64, i / 64).g, readPixel(2, i % 64, i / 64).g);
}

TEST_F(ColourOps, HsvRoundTripOfGreysIsExact) {
  for (int g = 0; g < 256; ++g) {
    const Hsv c = rgbToHsv(g, g, g);
    EXPECT_EQ(c.h, -1.0f);
    EXPECT_EQ(c.s, 0.0f);
    EXPECT_EQ(c.v, static_cast<float>(g));
    const RgbF back = hsvToRgb(c.h, c.s, c.v);
    EXPECT_EQ(back.r, static_cast<float>(g));
    EXPECT_EQ(back.b, static_cast<float>(g));
  }
}

TEST_F(ColourOps, HsvScaleByOneLowersAChannelByAtMostOne) {
  initLayers(64, 64);
  fillColourGrid(0);
  scaleLayerHSV(0, 1, 1.0f, 1.0f, 1.0f);
  int lowered = 0;
  for (size_t i = 0; i < layerBytes(); ++i) {
    const int before = layers[0][i], after = layers[1][i];
    ASSERT_LE(after, before) << "byte " << i;
    ASSERT_GE(after, before - 1) << "byte " << i;
    lowered += after != before;
  }
  EXPECT_GT(lowered, 0);  // single precision does lose a little on some colours
}

TEST_F(ColourOps, HueWrapsByRemainder) {
  // The hue is taken modulo 360. Below 2^26 that is exactly what stepping by 360 gives; above,
  // stepping would take ages (or never end, once a step of 360 no longer changes the value).
  struct Case {
    float hue;
    float same;  // a hue that must give the same colour
  };
  const Case cases[] = {
      {-360.0f, 0.0f},     {720.5f, 0.5f},       {-0.25f, 359.75f},
      {-1e-10f, 0.0f},     // just below 0 wraps to 360 in single precision, and that is 0
      {1e30f, static_cast<float>(std::fmod(static_cast<double>(1e30f), 360.0))},
      {-3e38f, static_cast<float>(360.0 + std::fmod(static_cast<double>(-3e38f), 360.0))},
      {67108860.0f, static_cast<float>(std::fmod(67108860.0, 360.0))},
      {INFINITY, 0.0f},    // no direction: taken as 0
  };
  for (const Case& c : cases) {
    const RgbF a = hsvToRgb(c.hue, 0.8f, 200.0f);
    const RgbF b = hsvToRgb(c.same, 0.8f, 200.0f);
    EXPECT_EQ(a.r, b.r) << c.hue;
    EXPECT_EQ(a.g, b.g) << c.hue;
    EXPECT_EQ(a.b, b.b) << c.hue;
  }
}

TEST_F(ColourOps, HuesJustBelow360StayInTheLastSector) {
  // hh = h * 0.016666667 comes close to 6 here; sector 6 would be no sector at all, and is the
  // start of the circle again. Either way red stays full and green and blue stay below it.
  float h = 360.0f;
  for (int i = 0; i < 4096; ++i) {
    h = std::nextafter(h, 0.0f);
    const RgbF c = hsvToRgb(h, 1.0f, 255.0f);
    ASSERT_EQ(c.r, 255.0f) << h;
    ASSERT_LT(c.g, 1.0f) << h;
    ASSERT_LE(c.b, 255.0f) << h;
  }
}

TEST_F(ColourOps, RandomScatterStartsFromItsOwnSeed) {
  initLayers(64, 64);
  fillRgb(0, Rgb{255, 0, 0});
  fillRgb(1, Rgb{0, 0, 255});
  randSeed = 1;
  randCombineLayers(0, 1, 2, 0.0f, 0.0f);
  for (uint8_t byte : layers[2]) ASSERT_EQ(byte, 127);

  randSeed = 12345;
  randCombineLayers(0, 1, 2, 0.3f, 0.2f);
  const std::vector<uint8_t> first = layers[2];
  const uint32_t seedAfter = randSeed;
  randSeed = 999;
  randCombineLayers(0, 1, 3, 0.3f, 0.2f);
  EXPECT_EQ(layers[3], first);
  EXPECT_EQ(randSeed, seedAfter);

  int red = 0, blue = 0;
  for (int32_t i = 0; i < 64 * 64; ++i) {
    red += readPixel(3, i % 64, i / 64).r == 255;
    blue += readPixel(3, i % 64, i / 64).b == 255;
  }
  EXPECT_GT(red, blue);  // A has the larger share
  EXPECT_GT(blue, 0);
}

TEST_F(ColourOps, RandomScatterDrawsPositionsInItsOrder) {
  // Shares this small give one round: two pixels of A from draws 1 ... 4 (x first), then two
  // of B from draws 5 ... 8 (y first); the second pixel of each takes the quartered draw.
  initLayers(64, 64);
  fillRgb(0, Rgb{255, 0, 0});
  fillRgb(1, Rgb{0, 0, 255});
  randCombineLayers(0, 1, 2, 0.0001f, 0.0001f);
  randSeed = 45390954u;
  std::vector<uint8_t> want(layerBytes(), 127);
  auto put = [&](int32_t x, int32_t y, Rgb c) {
    uint8_t* p = want.data() + 3 * (y * 64 + x);
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  };
  uint32_t d[8];
  for (uint32_t& v : d) v = nextRandom();
  put((d[0] >> 1) & 63, d[1] & 63, Rgb{255, 0, 0});
  put(d[2] & 63, (d[3] >> 2) & 63, Rgb{255, 0, 0});
  put(d[5] & 63, (d[4] >> 1) & 63, Rgb{0, 0, 255});
  put((d[7] >> 2) & 63, d[6] & 63, Rgb{0, 0, 255});
  EXPECT_EQ(layers[2], want);
}

TEST_F(ColourOps, SameLayerAsSourceAndDestinationGivesTheSameResult) {
  initLayers(64, 64);
  struct Case {
    const char* what;
    std::function<void(int a, int b, int dst)> run;
  };
  const std::vector<Case> cases = {
      {"addLayers", [](int a, int b, int d) { addLayers(a, b, d, 0.7f, 0.6f); }},
      {"randCombineLayers", [](int a, int b, int d) { randCombineLayers(a, b, d, 0.4f, 0.4f); }},
      {"xorLayers", [](int a, int b, int d) { xorLayers(a, b, d, 1.5f, 1.0f); }},
      {"scaleLayerHSV", [](int a, int, int d) { scaleLayerHSV(a, d, 1.3f, 0.9f, 1.1f); }},
      {"adjustLayerHSV", [](int a, int, int d) { adjustLayerHSV(a, d, 33.0f, 0.1f, -20.0f); }},
      {"equalizeRGB", [](int a, int, int d) { equalizeRGB(a, d); }},
      {"stretchRGB", [](int a, int, int d) { stretchRGB(a, d); }},
      {"sineLayerRGB", [](int a, int, int d) { sineLayerRGB(a, d, 0.01f, 0.02f, 0.03f); }},
  };
  for (const Case& c : cases) {
    fillColourGrid(0);
    fillRgb(1, Rgb{30, 140, 250});
    c.run(0, 1, 2);
    const std::vector<uint8_t> separate = layers[2];
    c.run(0, 1, 0);
    EXPECT_EQ(layers[0], separate) << c.what;
  }
}

// Every combine and colour operation in one chain at the production's size, each step's
// layers hashed: a change of any rounding point, clamp or draw order shows here.
TEST(ColourGolden, ChainAt256) {
  initLayers(256, 256);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      writePixel(0, x, y, Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * y >> 8)});
      writePixel(1, x, y, Rgb{static_cast<uint8_t>((x ^ y) * 3), static_cast<uint8_t>(255 - x), static_cast<uint8_t>(x + y)});
    }
  const struct {
    const char* what;
    std::function<void()> run;
    uint64_t hash;
  } steps[] = {
      {"addLayers", [] { addLayers(0, 1, 2, 0.7f, 0.45f); }, 0x1d19bfa95d64a5e7ull},
      {"mulLayers", [] { mulLayers(0, 1, 3, 1.3f, 0.9f); }, 0x73479f544d7e19baull},
      {"randCombineLayers", [] { randCombineLayers(2, 3, 4, 0.6f, 0.35f); }, 0xa78549aa74a8b144ull},
      {"minCombineLayers", [] { minCombineLayers(2, 3, 2, 1.1f, 0.8f); }, 0x5f9ce2779e034c37ull},
      {"maxCombineLayers", [] { maxCombineLayers(0, 4, 3, 0.9f, 1.2f); }, 0x8b73e80218ea717bull},
      {"xorLayers", [] { xorLayers(2, 3, 4, 1.5f, 0.75f); }, 0xf63d1f3b45789f21ull},
      {"orLayers", [] { orLayers(4, 1, 4, 0.5f, 0.3f); }, 0xe1fc38126bb0120cull},
      {"andLayers", [] { andLayers(4, 0, 3, 2.2f, 1.0f); }, 0x61befa07eb7932baull},
      {"scaleLayerRGB", [] { scaleLayerRGB(3, 3, 1.3f, 0.7f, 2.1f); }, 0xa103a2283e97b743ull},
      {"scaleLayerHSV", [] { scaleLayerHSV(2, 2, 1.4f, 1.2f, 0.9f); }, 0xddeca196dd2ba806ull},
      {"adjustLayerRGB", [] { adjustLayerRGB(2, 3, 20, -35, 7); }, 0xce08bb4e76ac083bull},
      {"adjustLayerHSV", [] { adjustLayerHSV(3, 3, 200.0f, -0.15f, 12.5f); }, 0x0a622566e879770aull},
      {"sineLayerRGB", [] { sineLayerRGB(4, 4, 0.013f, 0.021f, 0.0077f); }, 0x9a10eda42928d024ull},
      {"equalizeRGB", [] { equalizeRGB(3, 2); }, 0x56de24908591ae60ull},
      {"stretchRGB", [] { stretchRGB(4, 4); }, 0xf4a8ee49135bb461ull},
  };
  for (const auto& s : steps) {
    s.run();
    EXPECT_EQ(LayersHash(), s.hash) << s.what;
  }
  freeLayers();
}

}  // namespace
