// One frame of every scene through the real program on both overlay paths: the CPU blurs stay
// within the overlay tolerance of the GL ones, which remain the reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/offline_shots.h"

namespace fs = std::filesystem;

TEST(OverlayPathShots, EverySceneOnTheCpuPathMatchesTheGlPath) {
  if (!DemoDataPresent()) GTEST_SKIP() << "no production data";
  // Mid-scene moments of Scenes 1, 4, 6, 2, 3, 9, 7, 8, 10, 11 and 5, in playing order.
  const int moments[] = {500,   16000, 33000, 40500, 47000, 52000,
                         58000, 63000, 66600, 80000, 97000};
  ShotResult results[2];
  const char* paths[2] = {"gl", "cpu"};
  for (int p = 0; p < 2; ++p) {
    ShotRun request;
    request.fps = 2;
    request.shots.assign(std::begin(moments), std::end(moments));
    request.extraArgs = std::string("--overlay ") + paths[p];
    results[p] = RenderShots(request);
    ASSERT_EQ(results[p].exitCode, 0) << results[p].stderrText;
  }
  for (int t : moments) {
    SCOPED_TRACE(t);
    ASSERT_EQ(results[0].images.count(t), 1u);
    ASSERT_EQ(results[1].images.count(t), 1u);
    EXPECT_TRUE(WithinOverlayTolerance(results[0].images.at(t), results[1].images.at(t)));
  }
  if (!HasFailure())
    for (const ShotResult& result : results) fs::remove_all(result.folder);
}
