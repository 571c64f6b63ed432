// Frames of all eleven scenes as the show plays them: the production's own script and
// timeline, each scene over its whole window in playing order at 60 frames a second of clock,
// on the offscreen software GL at the smallest usual size and the largest the dialog offers.
// One frame is one pass of the frame loop (BeginFrame, dispatch, the swap with its finish,
// update); the tick count follows the clock, as in an offline run.
//
// Columns: fps is frames per second of wall time; median_ms, p99_ms and slowest_ms are single
// frames; cpu_ms is the processor time of the whole process per frame, the renderer's threads
// included: what a frame costs however busy the machine is. The overlay path is the automatic
// choice unless --overlay=gl or --overlay=cpu comes first on the command line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/support/scene_stage.h"
#include "engine/frame_state.h"
#include "engine/fx/overlay_path.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "shell/frame.h"

namespace {
// The production's windows in playing order; Scene 5 ends 100 ms before its window does,
// where the show stops.
const SceneSpan Scenes[] = {
    {"Scene1", 1, 0, 1000},          {"Scene4", 4, 1000, 28391},
    {"Scene6", 6, 28391, 37837},     {"Scene2", 2, 37837, 45398},
    {"Scene3", 3, 45399, 49176},     {"Scene9", 9, 49176, 56735},
    {"Scene7", 7, 56735, 60514},     {"Scene8", 8, 60514, 66183},
    {"Scene10", 10, 66183, 67127},   {"Scene11", 11, 67127, 93582},
    {"Scene5", 5, 93582, 101600},
};
constexpr int FramesPerSecond = 60;

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t at = size_t(share * double(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

void SceneWindow(benchmark::State& state, int width, int height, SceneSpan span) {
  UseProductionWindow(width, height);
  std::vector<double> frameMs;
  std::clock_t cpuStart = std::clock();
  auto wallStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The scene's own set-up runs from its start window, as in the show.
    Timelines[1]->CurrentScene = 0;
    ForgetDispatchHistory();
    for (int64_t frame = 0;; ++frame) {
      const int32_t clock = span.from + int32_t(frame * 1000 / FramesPerSecond);
      if (clock >= span.to) break;
      auto begin = std::chrono::steady_clock::now();
      DemoClock = clock;
      PlatformSetVirtualTicks(uint32_t(clock));
      BeginFrame();
      DispatchFrame();
      PresentFrame();
      DispatchUpdate();
      frameMs.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
              .count());
    }
  }
  const double wallS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double frames = double(frameMs.size());
  state.counters["fps"] = frames / wallS;
  state.counters["median_ms"] = Percentile(frameMs, 0.5);
  state.counters["p99_ms"] = Percentile(frameMs, 0.99);
  state.counters["slowest_ms"] = Percentile(frameMs, 1.0);
  state.counters["cpu_ms"] = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC / frames;
  state.counters["frames"] = frames;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--overlay=", 10) == 0) {
    const std::string path = argv[1] + 10;
    OverlayRequest = path == "gl" ? OverlayChoice::Gl
                     : path == "cpu" ? OverlayChoice::Cpu
                                     : OverlayChoice::Auto;
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (!EnterProductionFolder()) return 1;
  struct Size { int width, height; };
  const Size sizes[] = {{640, 480}, {1024, 768}};
  for (const Size& size : sizes)
    for (const SceneSpan& span : Scenes) {
      const std::string name = std::string(span.name) + "/" + std::to_string(size.width) + "x" +
                               std::to_string(size.height);
      // One pass through the window is already hundreds of frames; repeating it would only
      // double the minutes the whole show takes.
      benchmark::RegisterBenchmark(name.c_str(), SceneWindow, size.width, size.height, span)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1)
          ->Repetitions(1);
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseProductionWindow();
  return 0;
}
