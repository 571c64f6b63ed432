// Frames of the tree scene and the star scene on the production's own pictures, on the
// offscreen software GL, at the smallest and the largest size the dialog offers. Each
// iteration is one pass of the frame loop for the scene: BeginFrame, the scene's frame, a
// finish (the offscreen swap never waits), then its update; the clock steps 1000 / 60 ms a
// frame through the scene's window and starts over there, as the production plays it.
// The time and fps columns are wall time; the CPU column counts every thread of the process,
// llvmpipe's rasteriser threads included. On a shared machine run with
// --benchmark_repetitions and read the fastest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/scene_stage.h"
#include "engine/frame_state.h"
#include "engine/timeline/timeline.h"

namespace {
const SceneSpan Scenes[] = {{"Scene9", 9, 49176, 56735}, {"Scene11", 11, 67127, 93582}};

void SceneFrames(benchmark::State& state, int width, int height, SceneSpan span) {
  UseProductionWindow(width, height);
  const SceneInfo& scene = SceneTable[span.number - 1];
  Timelines[1]->CurrentScene = 0;
  int64_t frame = 0;
  for (auto _ : state) {
    DemoClock = span.from + int32_t(frame * 1000 / 60);
    if (DemoClock > span.to) {
      frame = 0;
      DemoClock = span.from;
      Timelines[1]->CurrentScene = 0;
    }
    ++frame;
    ScenePass(scene, span);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
}  // namespace

int main(int argc, char** argv) {
  if (!EnterProductionFolder()) return 1;
  struct Size { int width, height; };
  const Size sizes[] = {{640, 480}, {1024, 768}};
  for (const Size& size : sizes)
    for (const SceneSpan& span : Scenes) {
      std::string name = std::string(span.name) + "/" + std::to_string(size.width) + "x" +
                         std::to_string(size.height);
      benchmark::RegisterBenchmark(name.c_str(), SceneFrames, size.width, size.height, span)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MeasureProcessCPUTime()
          ->MinTime(3.0)
          ->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
          });
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseProductionWindow();
  return 0;
}
