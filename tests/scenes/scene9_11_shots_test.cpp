// The tree scene and the star scene in their windows of the production, through the real
// program on the production's own pictures and soundtrack: one regression picture each.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/offline_shots.h"

namespace fs = std::filesystem;

namespace {
// Characteristic moments: the tree under its caption while the leaves still sway; the star
// with the stream running through it and a caption of the second series.
constexpr int TreeMoment = 52000, StarMoment = 80000;

ShotRun CutRun() {
  ShotRun run = ProductionScriptWith({"Scene9", "Scene11"});
  run.shots.push_back(TreeMoment);
  run.shots.push_back(StarMoment);
  // The blurs spread by fixed amounts of the 1024-square capture, so a small window shows mostly
  // blur; at this size the scenes still read.
  run.width = 320;
  run.height = 240;
  run.fps = 10;  // enough frames for the stream to reach the star by the star's moment
  return run;
}
}  // namespace

TEST(TreeAndStarShots, EachSceneLooksAsItsReference) {
  ASSERT_TRUE(DemoDataPresent());
  ShotResult run = RenderShots(CutRun());
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  ASSERT_EQ(run.images.count(TreeMoment), 1u);
  ASSERT_EQ(run.images.count(StarMoment), 1u);
  bool tree = MatchesReference(run.images[TreeMoment], "scene9");
  bool star = MatchesReference(run.images[StarMoment], "scene11");
  EXPECT_TRUE(tree) << "frames kept in " << run.folder;
  EXPECT_TRUE(star) << "frames kept in " << run.folder;
  if (tree && star) fs::remove_all(run.folder);
}
