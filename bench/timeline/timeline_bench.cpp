// What the schedule costs: building a timeline and reading a script at start-up, and the
// per-frame dispatch, which must stay a few indexed calls however long the schedule is.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/frame_state.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"

namespace {
constexpr int32_t ProductionLength = 101700;
constexpr int SceneModules = 11;

int Counter = 0;
void Count() { ++Counter; }

void RegisterScenes() {
  for (int n = 1; n <= SceneModules; ++n) {
    if (!Modules[n]) Modules[n] = CreateSceneModule("Scene" + std::to_string(n), Count, Count, Count);
  }
}

// After the first round the allocator hands back the same memory, so this is the zeroing and
// the EmptySlot fill; the very first timeline of a process also pays the first touch of its
// 14 MB (tens of milliseconds on a loaded machine).
void BM_CreateTimeline(benchmark::State& state) {
  for (auto _ : state) {
    Timeline* timeline = CreateTimeline("Timeline1", int32_t(state.range(0)));
    benchmark::DoNotOptimize(timeline->StartSlots[0]);
    FreeTimeline(timeline);
  }
}
BENCHMARK(BM_CreateTimeline)->Arg(ProductionLength)->Arg(TimelineCapacity)->Unit(benchmark::kMillisecond);

// A production-sized script: one music line, a comment per scene, eleven scene lines.
void BM_LoadScript(benchmark::State& state) {
  RegisterScenes();
  Timelines[1] = CreateTimeline("Timeline1", ProductionLength);
  std::string path = std::filesystem::temp_directory_path() /
                     ("cl-timeline-bench-" + std::to_string(getpid()) + ".dlx");
  {
    std::ofstream out(path, std::ios::binary);
    out << "@music soundtrack track.ogg 0 0 0\r\n";
    for (int n = 1; n <= SceneModules; ++n) {
      int32_t start = (n - 1) * 9200;
      out << "Scene " << n << "\r\n@scene Scene" << n << " 1 " << start << " " << start + 9199
          << " part\r\n";
    }
  }
  for (auto _ : state) LoadScript(path);
  std::remove(path.c_str());
  FreeTimeline(Timelines[1]);
}
BENCHMARK(BM_LoadScript)->Unit(benchmark::kMicrosecond);

// One frame's dispatch on N timelines, the clock walking through the schedule.
void BM_DispatchFrame(benchmark::State& state) {
  RegisterScenes();
  const int timelines = int(state.range(0));
  for (int i = 1; i <= timelines; ++i) {
    Timelines[i] = CreateTimeline("Timeline", TimelineCapacity);
    ScheduleScene(Timelines[i], Modules[1], 0, TimelineCapacity);
  }
  int32_t clock = 0;
  for (auto _ : state) {
    DemoClock = clock;
    DispatchFrame();
    DispatchUpdate();
    clock = clock >= TimelineCapacity - 17 ? 0 : clock + 17;
  }
  benchmark::DoNotOptimize(Counter);
  for (int i = 1; i <= timelines; ++i) FreeTimeline(Timelines[i]);
}
BENCHMARK(BM_DispatchFrame)->Arg(1)->Arg(10);
}  // namespace

BENCHMARK_MAIN();
