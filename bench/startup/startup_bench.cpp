// startup_bench — the whole process as a user starts it, from exec to exit: window, the 45
// pictures and the texture behind the loading screen, the music, the first frames of a show
// that ends at 120 ms (so the frame loop stops once the clock passes 20 ms), and teardown.
// Runs copper-lantern live on the offscreen video driver and the dummy sound driver at
// 640 x 480 on a copy of demo/ whose script ends the music at 120 ms. Five runs; the median
// is the figure (the cores are shared, so single runs scatter).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;
namespace fs = std::filesystem;

namespace {
// STARTUP_PROGRAM names another build's binary, to compare two builds on the same data.
const std::string Program =
    std::getenv("STARTUP_PROGRAM") ? std::getenv("STARTUP_PROGRAM") : CL_BINARY_DIR "/shell/copper-lantern";
constexpr const char* ShortMusicLine = "@music soundtrack copperlantern.ogg 0 120 0";

// demo/ with the show cut to 120 ms: the same data, every other script line kept.
fs::path ShortShow() {
  const fs::path dir = fs::temp_directory_path() / ("cl-startup-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::copy(fs::path(CL_SOURCE_DIR) / "demo", dir, fs::copy_options::recursive);
  std::ifstream in(dir / "script.dlx");
  std::ostringstream script;
  for (std::string line; std::getline(in, line);)
    script << (line.rfind("@music ", 0) == 0 ? ShortMusicLine : line) << "\n";
  in.close();
  std::ofstream(dir / "script.dlx") << script.str();
  return dir;
}

// Exit code of one run, or -1 when it did not exit normally.
int RunOnce(const fs::path& dir) {
  const std::string dirArg = dir.string();
  const char* argv[] = {Program.c_str(), "--no-dialog", "--windowed", "--size", "640x480",
                        "--dir",         dirArg.c_str(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid, Program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0)
    return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_StartToEndOfShortShow(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path dir = ShortShow();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int code = RunOnce(dir);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (code != 0) state.SkipWithError("copper-lantern did not finish with exit code 0");
    state.SetIterationTime(took.count());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_StartToEndOfShortShow)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false)
    ->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
