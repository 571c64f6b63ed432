// Frames of the tree scene and the star scene on the production's own pictures, on the
// offscreen software GL, at the smallest and the largest size the dialog offers. Each
// iteration is one pass of the frame loop for the scene: BeginFrame, the scene's frame, a
// finish (the offscreen swap never waits), then its update; the clock steps 1000 / 60 ms a
// frame through the scene's window and starts over there, as the production plays it.
// The time and fps columns are wall time; the CPU column counts every thread of the process,
// llvmpipe's rasteriser threads included. On a shared machine run with
// --benchmark_repetitions and read the fastest.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/frame_state.h"
#include "engine/fx/overlay.h"
#include "engine/fx/render_pipeline.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "scenes/scene_table.h"
#include "shell/frame.h"
#include "shell/production.h"

namespace {
constexpr int CaptureTextureSize = 1024;

struct SceneSpan {
  const char* name;
  int number;
  int32_t from, to;  // the scene's window in the production's script
};
const SceneSpan Scenes[] = {{"Scene9", 9, 49176, 56735}, {"Scene11", 11, 67127, 93582}};

bool open = false;

// One window at a time with the whole production loaded into it; sizes are registered in
// order so this happens once per size.
void UseWindow(int width, int height) {
  if (open && WindowWidth == width && WindowHeight == height) return;
  if (open) {
    DoneOverlayFX();
    DoneRenderPipeline();
    FreeProduction();
    DestroyGLWindow();
  }
  PlatformUseOffscreen();
  CreateGLWindow("bench", width, height, 32, false);
  glViewport(0, 0, width, height);
  // What the loading screen leaves for the first scene.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
  LoadProduction();
  InitRenderPipeline(CaptureTextureSize);
  InitOverlayFX();
  open = true;
}

void SceneFrames(benchmark::State& state, int width, int height, SceneSpan span) {
  UseWindow(width, height);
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
    BeginFrame();
    if (DemoClock <= span.from + StartWindowSlots - 1) scene.start();
    scene.render();
    glFinish();
    scene.update();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
}  // namespace

int main(int argc, char** argv) {
  // As at the production's start-up: keep llvmpipe's per-frame memory.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  const std::string demo = std::string(CL_SOURCE_DIR) + "/demo";
  if (chdir(demo.c_str()) != 0) {
    std::fprintf(stderr, "no production data in %s\n", demo.c_str());
    return 1;
  }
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
  if (open) {
    DoneOverlayFX();
    DoneRenderPipeline();
    FreeProduction();
    DestroyGLWindow();
  }
  return 0;
}
