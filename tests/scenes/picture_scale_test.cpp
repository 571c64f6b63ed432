// Larger sizes keep the look of 640 x 480: one frame of every scene drawn at 1280 x 960 (k = 2)
// and 1920 x 1440 (k = 3), shrunk by k, stays close to the 640 x 480 frame, and the software overlay path matches the
// GL path at the pillarboxed full-HD and 4K pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/offline_shots.h"

namespace {
struct SceneShot {
  const char* scene;
  int clock;       // a frame well inside the scene
  double bound;    // mean absolute difference allowed, levels (measured figure + headroom)
};

// Each bound is the larger of the two measured differences (k = 2, k = 3; in the comment) with
// some headroom. Measured with lines left 1 pixel wide, Scene 2 reached 10.2 / 14.3 and Scene 3
// 29.5 / 41.0; with the shifts left unscaled Scene 7 reached 15.3 / 18.1 and Scene 11 2.3 / 2.9;
// with the old inset on the 2048 capture at k = 3, Scene 6 18.4, Scene 7 22.1, Scene 8 22.9
// and Scene 5 21.2.
const SceneShot Shots[] = {
    {"Scene1", 500, 0.5},     // 0.00 / 0.00
    {"Scene4", 15000, 1.5},   // 1.02 / 1.04
    {"Scene6", 33000, 1.6},   // 1.28 / 1.26
    {"Scene2", 41000, 4.5},   // 3.69 / 3.40
    {"Scene3", 47000, 12.0},  // 10.34 / 9.81: a dense mesh of thick lines
    {"Scene9", 53000, 4.0},   // 3.32 / 2.93
    {"Scene7", 58500, 3.0},   // 2.07 / 1.97
    {"Scene8", 63000, 1.3},   // 0.92 / 0.88
    {"Scene10", 66500, 0.5},  // 0.00 / 0.00
    {"Scene11", 80000, 0.8},  // 0.50 / 0.46
    {"Scene5", 97000, 3.0},   // 2.51 / 2.40
};

// One frame of the production at the clock, started there (the covering scene sets itself up).
ShotImage Frame(int clock, int width, int height, const std::string& args = "") {
  ShotRun run;
  run.shots = {clock};
  run.width = width;
  run.height = height;
  run.extraArgs = "--start " + std::to_string(clock) + " " + args;
  ShotResult result = RenderShots(run);
  EXPECT_EQ(result.exitCode, 0) << result.stderrText;
  return result.images[clock];
}

// Every K x K block's mean, rounded: the box filter that takes a k-frame back to 640 x 480.
ShotImage Shrink(const ShotImage& image, int k) {
  ShotImage out;
  out.width = image.width / k;
  out.height = image.height / k;
  out.rgb.resize(size_t(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < k; ++dy)
          for (int dx = 0; dx < k; ++dx) sum += image.At(x * k + dx, y * k + dy)[c];
        out.rgb[(size_t(y) * out.width + x) * 3 + c] = uint8_t((sum + k * k / 2) / (k * k));
      }
  return out;
}

// The picture between the bars: the bars match on both paths and would only dilute the figures.
ShotImage Picture(const ShotImage& image) {
  const int width = image.height * 4 / 3, left = (image.width - width) / 2;
  ShotImage out;
  out.width = width;
  out.height = image.height;
  for (int y = 0; y < image.height; ++y)
    out.rgb.insert(out.rgb.end(), image.At(left, y), image.At(left, y) + size_t(width) * 3);
  return out;
}

struct LargerLook : ::testing::TestWithParam<SceneShot> {};
struct LargerPaths : ::testing::TestWithParam<SceneShot> {};
}  // namespace

// k = 2 fills a 2048 capture as 640 x 480 fills 1024; k = 3 fills 1920 / 2048 of it, so
// there the blur's inset must be scaled as well.
TEST_P(LargerLook, AFrameKTimesAsLargeShrunkMatchesTheDefaultSize) {
  ASSERT_TRUE(DemoDataPresent());
  const SceneShot& shot = GetParam();
  ShotImage small = Frame(shot.clock, 640, 480);
  ASSERT_EQ(small.width, 640);
  for (int k : {2, 3}) {
    ShotImage large = Frame(shot.clock, 640 * k, 480 * k);
    ASSERT_EQ(large.width, 640 * k);
    const double mean = MeanDifference(Shrink(large, k), small);
    std::printf("%s at %d ms, k = %d: mean difference %.2f levels\n", shot.scene, shot.clock, k,
                mean);
    EXPECT_LE(mean, shot.bound) << shot.scene << " at k = " << k;
  }
}

TEST_P(LargerPaths, TheCpuOverlayMatchesTheGlOneAtFullHdAnd4k) {
  ASSERT_TRUE(DemoDataPresent());
  const SceneShot& shot = GetParam();
  struct Size { int width, height; };
  for (Size size : {Size{1920, 1080}, Size{3840, 2160}}) {
    ShotImage glFrame = Frame(shot.clock, size.width, size.height, "--overlay gl");
    ShotImage cpuFrame = Frame(shot.clock, size.width, size.height, "--overlay cpu");
    ASSERT_EQ(glFrame.width, size.width);
    ASSERT_EQ(cpuFrame.width, size.width);
    const ShotImage gl = Picture(glFrame), cpu = Picture(cpuFrame);
    const double mean = MeanDifference(gl, cpu), beyond4 = DifferingShare(gl, cpu, 4);
    std::printf("%s at %dx%d: mean %.3f, %.4f%% beyond 4 levels\n", shot.scene, size.width,
                size.height, mean, beyond4 * 100);
    EXPECT_LE(mean, 0.5) << shot.scene << " at " << size.width;
    EXPECT_LE(beyond4, 0.001) << shot.scene << " at " << size.width;
  }
}

// Supersampling draws at k = N and shrinks with an area filter: the default size's look,
// antialiased, and a wider frame keeps its bars black.
TEST(Supersample, TwiceTheSizeShrunkKeepsTheLookAndTheBars) {
  ASSERT_TRUE(DemoDataPresent());
  const int clock = 58500;  // Scene 7: directional blurs over a textured sheet
  ShotImage plain = Frame(clock, 640, 480);
  ShotImage smooth = Frame(clock, 640, 480, "--supersample 2");
  ASSERT_EQ(smooth.width, 640);
  ASSERT_EQ(smooth.height, 480);
  EXPECT_LE(MeanDifference(plain, smooth), 3.0);
  ShotImage wide = Frame(clock, 1280, 720, "--supersample 2");
  ASSERT_EQ(wide.width, 1280);
  ASSERT_EQ(wide.height, 720);
  int lit = 0, dark = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      const uint8_t* p = wide.At(x, y);
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      if (x < 160 || x >= 1120) lit += !black;
      else dark += black;
    }
  EXPECT_EQ(lit, 0) << "the bars are black";
  EXPECT_LT(dark, 960 * 720 / 10) << "the picture fills the middle";
}

INSTANTIATE_TEST_SUITE_P(EveryScene, LargerLook, ::testing::ValuesIn(Shots),
                         [](const auto& info) { return std::string(info.param.scene); });
INSTANTIATE_TEST_SUITE_P(EveryScene, LargerPaths, ::testing::ValuesIn(Shots),
                         [](const auto& info) { return std::string(info.param.scene); });
