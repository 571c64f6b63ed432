// A machine too slow to land a frame in a scene's first 101 ms still sees the scene set up: the
// production rendered at a few frames a second, with no frame inside the start windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/offline_shots.h"

namespace fs = std::filesystem;

namespace {
// Share of pixels whose red is within a level of Red and which have no green or blue.
double ShareOfClearColour(const ShotImage& image, int red) {
  size_t count = 0, pixels = size_t(image.width) * image.height;
  for (size_t p = 0; p < pixels; ++p) {
    const uint8_t* rgb = &image.rgb[p * 3];
    count += std::abs(rgb[0] - red) <= 1 && rgb[1] == 0 && rgb[2] == 0;
  }
  return pixels ? double(count) / double(pixels) : 0;
}
}  // namespace

TEST(SlowFrames, AJumpedStartWindowStillSetsTheSceneUp) {
  if (!DemoDataPresent()) GTEST_SKIP() << "no production data";
  struct Row {
    std::vector<std::string> scenes;
    int fps, shot;
    int red;          // the scene's clear colour, which only its set-up puts in place
    double atLeast;   // share of the frame that shows it
  };
  const Row rows[] = {
      // Frames at 37800 and 38000 jump over Scene 2's window 37837..37937: without its set-up
      // the tube would turn on Scene 6's black. As always, the set-up's clear colour shows from
      // the frame after it.
      {{"Scene6", "Scene2"}, 5, 38200, 76, 0.25},
      // Frames at 66000 and 66333 jump over Scene 10's window: the flash is its own 0.6 red,
      // not Scene 8's 0.3.
      {{"Scene8", "Scene10"}, 3, 66666, 153, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shot);
    ShotRun request = ProductionScriptWith(row.scenes);
    request.width = 160;
    request.height = 120;
    request.fps = row.fps;
    request.shots = {row.shot};  // nothing else: no frame may land in a start window
    const ShotResult result = RenderShots(request);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    ASSERT_EQ(result.images.count(row.shot), 1u);
    EXPECT_GE(ShareOfClearColour(result.images.at(row.shot), row.red), row.atLeast);
    if (!HasFailure()) fs::remove_all(result.folder);
  }
}
