// Frames of all eleven scenes as the show plays them: the production's own script and
// timeline, each scene over its whole window in playing order at 60 frames a second of clock,
// on the offscreen software GL at the smallest usual size, the largest the dialog offers and the
// 4:3 pictures of full-HD and 4K screens (1440x1080, 2880x2160), or at the sizes that
// --size=WxH[,WxH...] names (before Google Benchmark's own options).
// One frame is one pass of the frame loop (BeginFrame, dispatch, the swap with its finish,
// update); the tick count follows the clock, as in an offline run.
//
// Columns: fps is frames per second of wall time; median_ms, p99_ms and slowest_ms are single
// frames; cpu_ms is the processor time of the whole process per frame, the renderer's threads
// included: what a frame costs however busy the machine is. The overlay path is the automatic
// choice unless --overlay=gl or --overlay=cpu is on the command line. Each row's label gives the
// size with its picture, scale k and capture side S.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/support/scene_stage.h"
#include "engine/frame_state.h"
#include "engine/picture_size.h"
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
  state.SetLabel(PictureSummary(WindowPicture));
}

struct Size { int width, height; };

// "640x480,1440x1080": false on anything else.
bool ParseSizes(const std::string& text, std::vector<Size>* sizes) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    Size size = {};
    char tail = 0;
    if (std::sscanf(text.substr(at, end - at).c_str(), "%dx%d%c", &size.width, &size.height,
                    &tail) != 2 || size.width < 64 || size.height < 64)
      return false;
    sizes->push_back(size);
    at = end + 1;
  }
  return !sizes->empty();
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<Size> sizes;
  // Our own options come out of the list; the rest is Google Benchmark's.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--overlay=", 10) == 0) {
      const std::string path = argv[i] + 10;
      OverlayRequest = path == "gl" ? OverlayChoice::Gl
                       : path == "cpu" ? OverlayChoice::Cpu
                                       : OverlayChoice::Auto;
    } else if (std::strncmp(argv[i], "--size=", 7) == 0) {
      if (!ParseSizes(argv[i] + 7, &sizes)) {
        std::fprintf(stderr, "--size wants WxH[,WxH...], not \"%s\"\n", argv[i] + 7);
        return 2;
      }
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (sizes.empty()) sizes = {{640, 480}, {1024, 768}, {1440, 1080}, {2880, 2160}};
  if (!EnterProductionFolder()) return 1;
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
