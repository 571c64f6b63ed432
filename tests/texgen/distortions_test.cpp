// The distortions: what each one must keep, where it must move a pixel, and that naming the
// same layer as source and destination changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "texgen/distortions.h"
#include "texgen/layers.h"

namespace {

std::string describe(Rgb p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

class Distortions : public ::testing::Test {
 protected:
  void SetUp() override { initLayers(64, 64); }
  void TearDown() override { freeLayers(); }
};

TEST_F(Distortions, LeaveThePictureAsItIsWhenTheyDoNothing) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"sineDistort with both amplitudes 0", [] { sineDistort(0, 1, 0.3f, 0.0f, 0.7f, 0.0f); }},
      {"twirlLayer with strength 0", [] { twirlLayer(0, 1, 0.0f, 1.0f); }},
      {"mapDistort with a black map", [] {
         fillLayer(2, 0);
         mapDistort(0, 2, 1, 5.0f, -3.0f);
       }},
      {"moveDistort by the width", [] { moveDistort(0, 1, 64, 0); }},
      {"moveDistort by minus the height", [] { moveDistort(0, 1, 0, -64); }},
  };
  for (const Case& c : cases) {
    FillPattern(0);
    fillLayer(1, 9);
    c.run();
    EXPECT_EQ(layers[1], layers[0]) << c.what;
  }
}

TEST_F(Distortions, MovePixelsToTheirDocumentedPlaces) {
  const float halfPi = TexPi / 2;
  struct Case {
    const char* what;
    std::function<void()> run;
    int32_t x, y;    // destination pixel
    int32_t sx, sy;  // the source pixel it must show
    bool fromLeft = false;  // instead: the same as the destination pixel to its left
  };
  const std::vector<Case> cases = {
      // Row 1: sin(pi/2) shifts it by the full x amplitude; row 0 stays.
      {"sine row 0", [=] { sineDistort(0, 1, halfPi, 3.0f, 0.0f, 0.0f); }, 5, 0, 5, 0},
      {"sine row 1", [=] { sineDistort(0, 1, halfPi, 3.0f, 0.0f, 0.0f); }, 5, 1, 8, 1},
      {"sine row 1 wraps", [=] { sineDistort(0, 1, halfPi, 3.0f, 0.0f, 0.0f); }, 62, 1, 1, 1},
      {"sine column 1", [=] { sineDistort(0, 1, 0.0f, 0.0f, halfPi, 2.0f); }, 1, 10, 1, 12},
      {"white map, scale (1, 0)", [] {
         fillLayer(2, 255);
         mapDistort(0, 2, 1, 1.0f, 0.0f);
       }, 3, 7, (3 + 255) & 63, 7},
      {"map by green only", [] {
         fillLayer(2, 0);
         writePixel(2, 10, 20, Rgb{0, 4, 0});
         mapDistort(0, 2, 1, 0.0f, 0.5f);
       }, 10, 20, 10, 22},
      {"move by (5, -2)", [] { moveDistort(0, 1, 5, -2); }, 60, 1, 1, 63},
      {"move by a huge offset", [] { moveDistort(0, 1, 1073741824 + 3, 0); }, 0, 0, 3, 0},
      // Outside the circle of radius W div 2 nothing turns, however strong the twirl.
      {"twirl corner", [] { twirlLayer(0, 1, 50.0f, 0.5f); }, 0, 0, 0, 0},
      {"twirl rim", [] { twirlLayer(0, 1, 50.0f, 0.5f); }, 32, 0, 32, 0},
      {"tunnel centre column", [] { tunnelDistort(0, 1, 40.0f); }, 32, 9, 0, 0, true},
  };
  for (const Case& c : cases) {
    FillPattern(0);
    c.run();
    const Rgb want = c.fromLeft ? readPixel(1, c.x - 1, c.y) : readPixel(0, c.sx, c.sy);
    const Rgb got = readPixel(1, c.x, c.y);
    EXPECT_TRUE(SamePixel(got, want)) << c.what << ": " << describe(got) << " vs " << describe(want);
  }
}

TEST_F(Distortions, LogPolarRowZeroSamplesTheUnitCircle) {
  initLayers(256, 256);
  FillPattern(0);
  logPolLayer(0, 1);
  // Columns are angles, one turn over 256 columns, round the centre (128, 128).
  const struct {
    int32_t x, sx, sy;
  } cases[] = {{0, 129, 128}, {64, 128, 129}, {128, 127, 128}, {192, 128, 127}};
  for (const auto& c : cases)
    EXPECT_TRUE(SamePixel(readPixel(1, c.x, 0), readPixel(0, c.sx, c.sy))) << "column " << c.x;
}

TEST_F(Distortions, TileTwiceGivesFourByFourQuarterSizeCopies) {
  // Flat 4 x 4 blocks average to themselves, so the result shows them exactly.
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      writePixel(0, x, y, Rgb{static_cast<uint8_t>(x / 4 * 16 + y / 4), static_cast<uint8_t>(y), 7});
  const std::vector<uint8_t> source = layers[0];
  tileLayer(0, 0);
  tileLayer(0, 1);
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      const uint8_t* want = source.data() + 3 * (((4 * y) & 63) * 64 + ((4 * x) & 63));
      ASSERT_EQ(readPixel(1, x, y).r, want[0]) << x << "," << y;
      ASSERT_EQ(readPixel(1, x, y).b, 7);
    }
  }
}

TEST_F(Distortions, NoiseJitterFollowsTheRandomSequence) {
  struct Case {
    int bits;
    int seed;
  };
  for (const Case c : {Case{0, 77}, Case{3, 12345}, Case{16, -9}}) {
    FillPattern(0);
    noiseDistort(0, 1, c.seed, c.bits);
    randSeed = static_cast<uint32_t>(c.seed);
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const int r1 = static_cast<int>(nextRandom());
        const int r2 = static_cast<int>(nextRandom());
        // floor((r - 32767) / 2^(16 - bits)) (an arithmetic shift rounds down): bits 0 moves
        // by -1 below 32767 and by 0 from there on.
        const int ox = (r1 - 32767) >> (16 - c.bits);
        const int oy = (r2 - 32767) >> (16 - c.bits);
        ASSERT_TRUE(SamePixel(readPixel(1, x, y), readPixel(0, x + ox, y + oy)))
            << "bits " << c.bits << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(Distortions, NoiseShiftCountIsTakenModulo32) {
  // bits -16 asks for a shift of 32: the machine uses 0, like bits 16.
  FillPattern(0);
  noiseDistort(0, 1, 4242, 16);
  noiseDistort(0, 2, 4242, -16);
  EXPECT_EQ(layers[2], layers[1]);
}

TEST_F(Distortions, KaleidoscopeMirrorsTheChosenQuadrant) {
  struct Case {
    int quadrant;
    int32_t keptLeft, keptTop;  // the quadrant that survives when src == dst
  };
  // The copy numbers quadrants row by row, the mirror chain runs clockwise; in place, 3 and 4
  // keep bottom-right and bottom-left.
  for (const Case c : {Case{1, 0, 0}, Case{2, 32, 0}, Case{3, 32, 32}, Case{4, 0, 32}}) {
    FillPattern(0);
    const std::vector<uint8_t> before = layers[0];
    kaleidLayer(0, 0, c.quadrant);
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const Rgb p = readPixel(0, x, y);
        ASSERT_TRUE(SamePixel(p, readPixel(0, 63 - x, y))) << "q" << c.quadrant;
        ASSERT_TRUE(SamePixel(p, readPixel(0, x, 63 - y))) << "q" << c.quadrant;
      }
    }
    for (int32_t y = c.keptTop; y < c.keptTop + 32; ++y)
      for (int32_t x = c.keptLeft; x < c.keptLeft + 32; ++x)
        ASSERT_EQ(0, std::memcmp(pixelAt(0, x, y), before.data() + 3 * (y * 64 + x), 3))
            << "q" << c.quadrant << " at " << x << "," << y;
  }
}

TEST_F(Distortions, KaleidoscopeBottomQuadrantsIntoAnotherLayerBuildFromItsNeighbour) {
  // Quadrant 3 is copied to the bottom left, then overwritten from the destination's own
  // bottom-right quadrant, which the whole picture is built from.
  FillPattern(0);
  FillPattern(1);
  moveDistort(1, 1, 17, 5);
  const std::vector<uint8_t> before = layers[1];
  kaleidLayer(0, 1, 3);
  for (int32_t y = 32; y < 64; ++y)
    for (int32_t x = 32; x < 64; ++x)
      ASSERT_EQ(0, std::memcmp(pixelAt(1, x, y), before.data() + 3 * (y * 64 + x), 3));
  EXPECT_TRUE(SamePixel(readPixel(1, 0, 0), readPixel(1, 63, 63)));
}

TEST_F(Distortions, KaleidoscopeIgnoresQuadrantsThatAreNotThere) {
  FillPattern(0);
  FillPattern(1);
  const std::vector<uint8_t> before = layers[1];
  for (int q : {0, 5, -1}) kaleidLayer(0, 1, q);
  EXPECT_EQ(layers[1], before);
}

TEST_F(Distortions, SculptureMapsTheGradientDirection) {
  // value = 128 + a x + b y around (8, 8): gx = -8a, gy = -8b.
  struct Case {
    int a, b;
    int want;
  };
  const Case cases[] = {
      {0, 0, 128},    // flat
      {1, 0, 0},      // gx < 0, gy = 0: the left half starts at 0
      {-1, 0, 127},   // gx > 0: 127.5 + 0
      {0, 1, 64},     // gx = 0, gy < 0
      {0, -1, 196},   // gx = 0, gy > 0
      {1, 1, 31},     // atan(1) * 127.5 / pi
      {1, -1, 225},   // -31 wraps
      {-1, 1, 95},    // 127.5 - 31.875
  };
  for (const Case& c : cases) {
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const uint8_t v = static_cast<uint8_t>(128 + c.a * (x - 8) + c.b * (y - 8));
        writePixel(0, x, y, Rgb{v, v, v});
      }
    sculptureLayer(0, 1);
    EXPECT_EQ(readPixel(1, 8, 8).r, c.want) << "a " << c.a << " b " << c.b;
  }
}

TEST_F(Distortions, SameLayerAsSourceAndDestinationGivesTheSameResult) {
  struct Case {
    const char* what;
    std::function<void(int src, int dst)> run;
  };
  const std::vector<Case> cases = {
      {"sineDistort", [](int s, int d) { sineDistort(s, d, 0.21f, 4.5f, 0.13f, -3.25f); }},
      {"twirlLayer", [](int s, int d) { twirlLayer(s, d, 3.0f, 0.7f); }},
      {"mapDistort", [](int s, int d) { mapDistort(s, 2, d, 0.05f, -0.03f); }},
      {"tileLayer", [](int s, int d) { tileLayer(s, d); }},
      {"noiseDistort", [](int s, int d) { noiseDistort(s, d, 99, 4); }},
      {"moveDistort", [](int s, int d) { moveDistort(s, d, -7, 30); }},
      {"kaleidLayer 1", [](int s, int d) { kaleidLayer(s, d, 1); }},
      {"kaleidLayer 2", [](int s, int d) { kaleidLayer(s, d, 2); }},
      {"tunnelDistort", [](int s, int d) { tunnelDistort(s, d, 20.0f); }},
      {"sculptureLayer", [](int s, int d) { sculptureLayer(s, d); }},
      {"logPolLayer", [](int s, int d) { logPolLayer(s, d); }},
  };
  for (const Case& c : cases) {
    FillPattern(0);
    moveDistort(0, 2, 11, 3);  // a map that differs from the source
    c.run(0, 1);
    const std::vector<uint8_t> separate = layers[1];
    FillPattern(0);
    fillLayer(1, 0);
    c.run(0, 0);
    EXPECT_EQ(layers[0], separate) << c.what;
  }
}

TEST_F(Distortions, MapDistortMayWriteIntoItsMap) {
  FillPattern(0);
  moveDistort(0, 2, 11, 3);
  mapDistort(0, 2, 1, 0.05f, -0.03f);
  mapDistort(0, 2, 2, 0.05f, -0.03f);
  EXPECT_EQ(layers[2], layers[1]);
}

// Every distortion in one chain at the production's size, each step's layer hashed: a change
// of any rounding point, draw order or wrap shows here.
TEST(DistortionGolden, ChainAt256) {
  initLayers(256, 256);
  FillPattern(0);
  moveDistort(0, 1, 100, 37);
  const struct {
    const char* what;
    std::function<void()> run;
    uint64_t hash;
  } steps[] = {
      {"sineDistort", [] { sineDistort(0, 2, 0.05f, 6.5f, 0.031f, -4.25f); }, 0x74f4a28d77fb18f7ull},
      {"twirlLayer", [] { twirlLayer(2, 2, 2.5f, 0.8f); }, 0x49d4714d4e68ab73ull},
      {"mapDistort", [] { mapDistort(2, 1, 2, 0.04f, -0.06f); }, 0x0bfff55f61aaca98ull},
      {"tunnelDistort", [] { tunnelDistort(2, 3, 48.0f); }, 0x36307a56754e6390ull},
      {"logPolLayer", [] { logPolLayer(3, 3); }, 0x12d485e40b875999ull},
      {"sculptureLayer", [] { sculptureLayer(2, 4); }, 0x2eb475df4dd09654ull},
      {"noiseDistort", [] { noiseDistort(4, 4, 31337, 3); }, 0xad13b23ff8efc480ull},
      {"tileLayer", [] { tileLayer(3, 3); }, 0x499dc5b78ae682dfull},
      {"kaleidLayer", [] { kaleidLayer(3, 4, 4); }, 0x2e5813d41112f174ull},
      {"moveDistort", [] { moveDistort(4, 4, -70, 300); }, 0xbef443d6348a53f4ull},
  };
  for (const auto& s : steps) {
    s.run();
    EXPECT_EQ(LayersHash(), s.hash) << s.what;
  }
  freeLayers();
}

}  // namespace
