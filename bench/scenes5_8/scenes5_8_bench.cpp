// Frames of the textured tube, the petals with the flare swarm, the rippling sheet and the
// flapping wall on the production's own pictures, on the offscreen software GL, at the
// smallest and the largest size the dialog offers. Each iteration is one pass of the frame
// loop for the scene: BeginFrame, the scene's frame, a finish (the offscreen swap never waits),
// then its update. A few seconds of frames at 60 a second would only see the first moments
// of a scene, and these scenes cost very different amounts from moment to moment (Scene 6's
// knot fills the screen when the camera passes through it), so the clock steps 173 ms a frame
// through the whole window and starts over there, running the set-up again. The tick count
// follows the clock, as in an offline run, so the blurs it drives repeat.
// The frames-per-second column is wall time, the slowest column the longest single frame;
// run with --benchmark_repetitions and read the fastest on a shared machine. The cpu_ms
// column is the processor time of the whole process per frame, the renderer's threads
// included: what a frame costs however busy the machine is (on two idle cores a frame takes
// about half of it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include "bench/support/scene_stage.h"
#include "engine/frame_state.h"
#include "engine/timeline/timeline.h"
#include "platform/platform.h"

namespace {
constexpr int32_t ClockStride = 173;  // ms per benchmark frame

// Scene 5 runs to the end of the show, 100 ms before the end of its window.
const SceneSpan Scenes[] = {{"Scene5", 5, 93582, 101600},
                            {"Scene6", 6, 28391, 37839},
                            {"Scene7", 7, 56735, 60514},
                            {"Scene8", 8, 60514, 66183}};

void SceneFrames(benchmark::State& state, int width, int height, SceneSpan span) {
  UseProductionWindow(width, height);
  const SceneInfo& scene = SceneTable[span.number - 1];
  Timelines[1]->CurrentScene = 0;
  int64_t frame = 0;
  double slowest = 0;
  std::clock_t processStart = std::clock();
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    DemoClock = span.from + int32_t(frame * ClockStride);
    if (DemoClock > span.to) {
      frame = 0;
      DemoClock = span.from;
      Timelines[1]->CurrentScene = 0;
    }
    ++frame;
    PlatformSetVirtualTicks(uint32_t(DemoClock));
    ScenePass(scene, span);
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
    slowest = std::max(slowest, took.count());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["slowest_ms"] = slowest;
  double processMs = 1000.0 * double(std::clock() - processStart) / CLOCKS_PER_SEC;
  state.counters["cpu_ms"] = processMs / double(state.iterations());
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
          ->MinTime(10.0);
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseProductionWindow();
  return 0;
}
