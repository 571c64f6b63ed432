// Scenes 5 to 8 in their windows of the production, through the real program on the
// production's own pictures: one regression picture each. Offline runs make the tick count
// follow the clock, so the blurs that follow the tick count repeat too.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/offline_shots.h"

namespace fs = std::filesystem;

namespace {
struct Moment {
  const char* reference;
  int t;
};
// The petals with the swarm and a line of the poem; the sheet mid-ripple with its caption;
// the wall well into its twist; the tube with a closing word.
const Moment Moments[] = {
    {"scene6", 33000}, {"scene7", 58000}, {"scene8", 63000}, {"scene5", 97000}};
}  // namespace

TEST(LateSceneShots, EachSceneLooksAsItsReference) {
  ASSERT_TRUE(DemoDataPresent());
  // Frames come once a second; the scenes' starts are shot as well.
  ShotRun request = ProductionScriptWith({"Scene5", "Scene6", "Scene7", "Scene8"});
  ASSERT_EQ(request.shots.size(), 4u) << request.script;
  request.width = 160;
  request.height = 120;
  request.fps = 1;
  for (const Moment& moment : Moments) request.shots.push_back(moment.t);
  ShotResult run = RenderShots(request);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  for (const Moment& moment : Moments) {
    auto shot = run.images.find(moment.t);
    ASSERT_NE(shot, run.images.end()) << moment.t;
    EXPECT_TRUE(MatchesReference(shot->second, moment.reference)) << moment.t;
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(run.folder);
}
