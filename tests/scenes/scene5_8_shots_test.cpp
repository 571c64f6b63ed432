// Scenes 5 to 8 in their windows of the production, through the real program on the
// production's own pictures: one regression picture each. Offline runs make the tick count
// follow the clock, so the blurs that follow the tick count repeat too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/offline_shots.h"

namespace fs = std::filesystem;

namespace {
const char* const Scenes[] = {"Scene5", "Scene6", "Scene7", "Scene8"};

// The production's script with only these scenes left on it, at their own windows; the start
// of each is shot too, so its set-up runs although the frames come once a second.
struct ScriptCut {
  std::string text;
  std::vector<int> starts;
};

ScriptCut CutScript() {
  std::ifstream in(fs::path(CL_SOURCE_DIR) / "demo" / "script.dlx");
  ScriptCut cut;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool mine = false;
    for (const char* scene : Scenes)
      mine = mine || line.rfind(std::string("@scene ") + scene + " ", 0) == 0;
    if (line.rfind("@music ", 0) != 0 && !mine) continue;
    cut.text += line + "\n";
    if (mine) {
      std::istringstream fields(line.substr(std::string("@scene SceneN ").size()));
      int timeline = 0, start = 0;
      fields >> timeline >> start;
      cut.starts.push_back(start);
    }
  }
  return cut;
}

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
  ScriptCut cut = CutScript();
  ASSERT_EQ(cut.starts.size(), std::size(Scenes)) << cut.text;
  ShotRun request;
  request.script = cut.text;
  request.width = 160;
  request.height = 120;
  request.fps = 1;
  request.shots = cut.starts;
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
