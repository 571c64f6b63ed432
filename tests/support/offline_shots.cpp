// offline_shots.cpp — runs copper-lantern --shots in a scratch folder.
#include "tests/support/offline_shots.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {
const fs::path DemoDir = fs::path(CL_SOURCE_DIR) / "demo";
const fs::path Program = fs::path(CL_BINARY_DIR) / "shell" / "copper-lantern";

// Single quotes stop the shell from splitting a path at spaces or expanding characters such as $.
std::string Quote(const std::string& text) { return "'" + text + "'"; }
}  // namespace

bool DemoDataPresent() {
  return fs::exists(DemoDir / "script.dlx") && fs::exists(DemoDir / "data" / "people.hwl");
}

// Cuts the production script down to its music lines and the lines of the named scenes, in file
// order. Each scene line kept also adds its start time as a shot, so a scene used twice gives two
// shots.
ShotRun ProductionScriptWith(const std::vector<std::string>& scenes) {
  std::ifstream in(DemoDir / "script.dlx");
  ShotRun run;
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the line feed; a carriage return left over would end up in the middle
    // of the rebuilt line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The prefix tested below ends in a space, so asking for Scene1 does not also pick Scene10.
    bool mine = false;
    for (const std::string& scene : scenes)
      mine = mine || line.rfind("@scene " + scene + " ", 0) == 0;
    if (line.rfind("@music ", 0) != 0 && !mine) continue;
    run.script += line + "\n";
    if (mine) {
      // "@scene " is 7 characters, so the search from 7 finds the space after the name. In "@scene
      // Scene2 1 1000 3000 " that is index 13; the fields then start at "1 1000", giving timeline
      // 1 and start 1000.
      std::istringstream fields(line.substr(line.find(' ', 7) + 1));
      int timeline = 0, start = 0;
      fields >> timeline >> start;
      run.shots.push_back(start);
    }
  }
  return run;
}

ShotImage ReadPng(const std::string& path) {
  ShotImage image;
  int channels = 0;
  // The final 3 makes the decoder deliver RGB whatever the file holds, so the size is always width
  // * height * 3; channels receives the file's own count and is not used.
  uint8_t* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
  // A file that is missing or cannot be decoded gives an image with empty rgb, which is what
  // callers test for.
  if (!data) return ShotImage{};
  image.rgb.assign(data, data + size_t(image.width) * image.height * 3);
  stbi_image_free(data);
  return image;
}

std::string MakeShowFolder(const std::string& script) {
  // The process id separates test processes, the counter the folders within one; being atomic, it
  // also serves several threads.
  static std::atomic<int> counter{0};
  fs::path folder = fs::temp_directory_path() /
                    ("cl-shots-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left this folder, and making a link over an
  // existing name throws. Removal deletes links themselves, not the demo files they point to.
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The production's data, linked; the script is the test's own when it brings one.
  for (const fs::directory_entry& entry : fs::directory_iterator(DemoDir)) {
    // The test's script is written under this name further down. Through a link, that write would
    // replace the production's script in demo/.
    if (entry.path().filename() == "script.dlx" && !script.empty()) continue;
    // A run's own report: a link would let this run write it into demo/ for every later one.
    if (entry.path().filename() == "error.txt") continue;
    fs::create_symlink(entry.path(), folder / entry.path().filename());
  }
  if (!script.empty()) std::ofstream(folder / "script.dlx") << script;
  return folder.string();
}

// Arguments reach the shell unquoted, so one string can hold several. A run over 120 seconds is
// ended by timeout, which then exits with 124.
ShowRun RunShow(const std::string& folder, const std::string& args) {
  std::string command = "cd " + Quote(folder) + " && SDL_VIDEODRIVER=offscreen " +
                        "SDL_AUDIODRIVER=dummy timeout 120 " + Quote(Program.string()) + " " +
                        args + " 2>show-err.txt >show-out.txt";
  int status = std::system(command.c_str());
  ShowRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream out(fs::path(folder) / "show-out.txt"), err(fs::path(folder) / "show-err.txt");
  run.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

// Renders the given times in one run and reads the pictures back. The folder stays on disk for the
// caller, with its path in the result.
ShotResult RenderShots(const ShotRun& run) {
  ShotResult result;
  fs::path folder = MakeShowFolder(run.script);
  result.folder = folder.string();

  std::string shots;
  for (int t : run.shots) shots += (shots.empty() ? "" : ",") + std::to_string(t);
  std::string command = "cd " + Quote(folder.string()) + " && " + Quote(Program.string()) +
                        " --size " + std::to_string(run.width) + "x" +
                        std::to_string(run.height) + " --fps " + std::to_string(run.fps) +
                        " --shots " + shots + " --out shots " + run.extraArgs +
                        " 2>stderr.txt >/dev/null";
  int status = std::system(command.c_str());
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(folder / "stderr.txt");
  result.stderrText.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  for (int t : run.shots) {
    char name[32];
    // Must match the name the program gives its files: 90000 ms becomes shot-0090000.png.
    std::snprintf(name, sizeof name, "shot-%07d.png", t);
    ShotImage image = ReadPng((folder / "shots" / name).string());
    // A shot that was not written is left out of the map, so a test sees it as a missing key.
    if (!image.rgb.empty()) result.images[t] = std::move(image);
  }
  return result;
}

int MaxDifference(const ShotImage& a, const ShotImage& b) {
  // 256 is one more than two 8-bit levels can differ, so pictures of unequal size fail any
  // sensible limit.
  if (a.width != b.width || a.height != b.height) return 256;
  int most = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) most = std::max(most, std::abs(a.rgb[i] - b.rgb[i]));
  return most;
}

// Counts pixels, not channels, and only differences above the tolerance: with 4, a channel off by
// 4 passes and one off by 5 counts.
double DifferingShare(const ShotImage& a, const ShotImage& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return 1.0;
  size_t differing = 0, pixels = size_t(a.width) * a.height;
  for (size_t p = 0; p < pixels; ++p)
    for (int c = 0; c < 3; ++c)
      if (std::abs(a.rgb[p * 3 + c] - b.rgb[p * 3 + c]) > tolerance) {
        ++differing;
        // One channel is enough; going on would count the same pixel up to three times.
        break;
      }
  return pixels ? double(differing) / double(pixels) : 0.0;
}

double MeanDifference(const ShotImage& a, const ShotImage& b) {
  // An empty picture counts as wholly different here, which also avoids dividing by zero.
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 256;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
  return sum / double(a.rgb.size());
}

::testing::AssertionResult WithinOverlayTolerance(const ShotImage& reference,
                                                  const ShotImage& image) {
  // The two limits catch different faults. A picture one level brighter throughout has no pixel
  // beyond 4, but its mean of 1 fails. A small wrong spot hardly moves the mean, but at 160x120
  // (19,200 pixels) 20 pixels beyond 4 levels exceed the 0.1% share.
  const double mean = MeanDifference(reference, image);
  const double beyond = DifferingShare(reference, image, 4);
  if (mean <= 0.5 && beyond <= 0.001) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "mean difference " << mean << " levels, " << beyond * 100
                                       << "% of pixels beyond 4 levels";
}

::testing::AssertionResult MatchesReference(const ShotImage& image, const std::string& name,
                                            int tolerance, double share) {
  fs::path reference = fs::path(CL_SOURCE_DIR) / "tests" / "scenes" / "reference" / (name + ".png");
  // Only the exact value 1 switches to writing; in that mode nothing is compared, and the image
  // given becomes the new reference.
  const char* update = std::getenv("CL_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    fs::create_directories(reference.parent_path());
    stbi_write_png(reference.c_str(), image.width, image.height, 3, image.rgb.data(),
                   image.width * 3);
    return ::testing::AssertionSuccess() << "reference written";
  }
  ShotImage expected = ReadPng(reference.string());
  // Tested before comparing, so that a missing reference is reported as such and not as a
  // difference in size.
  if (expected.rgb.empty())
    return ::testing::AssertionFailure() << "no reference " << reference
                                         << " (run with CL_UPDATE_REFERENCES=1 to make it)";
  double differing = DifferingShare(image, expected, tolerance);
  // The limit is inclusive: a share of 0 allows no pixel beyond the tolerance.
  if (differing <= share) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << differing * 100
                                       << "% of pixels differ by more than " << tolerance;
}
