// Scenes 2, 3 and 4 in their windows of the production, through the real program on the
// production's own pictures: the moments their rules fix, and one regression picture each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/offline_shots.h"

namespace fs = std::filesystem;

namespace {
// Characteristic moments: the portrait with spikes and a title; the tube with a caption; the
// scattered rings.
constexpr int Scene4Moment = 16000, Scene2Moment = 40500, Scene3Moment = 47000;

struct ProductionShots : ::testing::Test {
  static ShotResult* run;
  static void SetUpTestSuite() {
    if (!DemoDataPresent()) return;
    // Frames come once a second; the scenes' starts are shot as well.
    ShotRun request = ProductionScriptWith({"Scene2", "Scene3", "Scene4"});
    request.width = 160;
    request.height = 120;
    request.fps = 1;
    request.shots.insert(request.shots.end(), {1500, 5709, 5710, Scene4Moment, Scene2Moment,
                                               44448, 44449, 44916, 44917, Scene3Moment});
    run = new ShotResult(RenderShots(request));
  }
  static void TearDownTestSuite() {
    bool failed = ::testing::UnitTest::GetInstance()->current_test_suite()->Failed();
    if (run && !failed) fs::remove_all(run->folder);  // kept for a look when a test failed
    delete run;
    run = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(DemoDataPresent());
    ASSERT_EQ(run->exitCode, 0) << run->stderrText;
  }
  const ShotImage& Shot(int t) {
    static const ShotImage none;
    auto found = run->images.find(t);
    return found == run->images.end() ? none : found->second;
  }
};
ShotResult* ProductionShots::run = nullptr;

// The largest blue of the columns from X0 to the right edge.
int MaxBlueRightOf(const ShotImage& image, int x0) {
  int most = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = x0; x < image.width; ++x) most = std::max(most, int(image.At(x, y)[2]));
  return most;
}
int MinRed(const ShotImage& image) {
  int least = 255;
  for (size_t i = 0; i < image.rgb.size(); i += 3) least = std::min(least, int(image.rgb[i]));
  return least;
}
}  // namespace

TEST_F(ProductionShots, Scene4ShowsOnlyItsClearColourBeforeTheFirstSpikes) {
  const ShotImage& frame = Shot(1500);
  ASSERT_FALSE(frame.rgb.empty());
  for (size_t i = 0; i < frame.rgb.size(); i += 3)
    ASSERT_TRUE(std::abs(frame.rgb[i] - 76) <= 1 && frame.rgb[i + 1] == 0 &&
                frame.rgb[i + 2] == 0)
        << "pixel " << i / 3;
}

TEST_F(ProductionShots, Scene4FirstGroupAppearsOneMillisecondAfter5709) {
  // The first group's red 0.1 is the only colour darker than the 0.2 the others tend to.
  EXPECT_GE(MinRed(Shot(5709)), 48);
  EXPECT_LT(MinRed(Shot(5710)), 45);
}

TEST_F(ProductionShots, Scene2DrawsNoTubeAtItsPhaseJumps) {
  // The caption of that moment sits at the left; right of x = 0.6 only the tube has blue.
  int right = Shot(44448).width * 6 / 10;
  EXPECT_GT(MaxBlueRightOf(Shot(44448), right), 40);
  EXPECT_EQ(MaxBlueRightOf(Shot(44449), right), 0);
  EXPECT_GT(MaxBlueRightOf(Shot(44916), right), 40);
  EXPECT_EQ(MaxBlueRightOf(Shot(44917), right), 0);
}

TEST_F(ProductionShots, EachSceneLooksAsItsReference) {
  EXPECT_TRUE(MatchesReference(Shot(Scene4Moment), "scene4"));
  EXPECT_TRUE(MatchesReference(Shot(Scene2Moment), "scene2"));
  EXPECT_TRUE(MatchesReference(Shot(Scene3Moment), "scene3"));
}
