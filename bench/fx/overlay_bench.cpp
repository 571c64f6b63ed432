// Milliseconds per frame of the overlay tail (CaptureAndRedraw, then one blur) on the
// offscreen software GL, at the window sizes the dialog offers and the layer counts the
// scenes use, on both overlay paths side by side: gl draws every layer as a textured quad,
// cpu blends them in memory and draws one. The time column is wall time; the CPU column counts every thread of the process,
// llvmpipe's rasteriser threads included, which other work on the machine disturbs less.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/fx/overlay.h"
#include "engine/fx/overlay_path.h"
#include "engine/window.h"

namespace {
constexpr int CaptureTextureSize = 1024;

enum class Tail { Capture, Zoom, Roto, Directional };

// One window and path at a time; the benchmarks are registered grouped by size and path so
// they change rarely.
void UseWindow(int width, int height, OverlayChoice path) {
  if (RenderContext && WindowWidth == width && WindowHeight == height && OverlayRequest == path)
    return;
  if (RenderContext) {
    DoneRenderPipeline();
    DoneOverlayFX();
    DestroyGLWindow();
  }
  PlatformUseOffscreen();
  CreateGLWindow("bench", width, height, 32, false);
  OverlayRequest = path;
  InitRenderPipeline(CaptureTextureSize);
  InitOverlayFX();
  glClearColor(0.3f, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Arguments close to what the scenes pass mid-scene.
void RunTail(Tail tail, int layers) {
  CaptureAndRedraw(MainPipeline);
  switch (tail) {
    case Tail::Capture: break;
    case Tail::Zoom: ZoomBlur(MainFX, layers, 0.3f, 0.3f); break;
    case Tail::Roto: RotoZoomBlur(MainFX, layers, 0.4f, 0.05f, 0.9f); break;
    case Tail::Directional: DirectionalBlur(MainFX, layers, 0.5f, 0.5f, 15, 12); break;
  }
  // The offscreen swap never waits, so finish here or llvmpipe queues frames unmeasured.
  glFinish();
}

void OverlayFrame(benchmark::State& state, int width, int height, OverlayChoice path, Tail tail,
                  int layers) {
  UseWindow(width, height, path);
  RunTail(tail, layers);  // first capture allocates the texture's storage
  for (auto _ : state) RunTail(tail, layers);
}
}  // namespace

int main(int argc, char** argv) {
  // As at the production's start-up: keep llvmpipe's per-frame memory instead of returning
  // it to the kernel every frame.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);

  struct Size { int width, height; };
  struct Kind { Tail tail; const char* name; };
  const Size sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
  const Kind kinds[] = {{Tail::Zoom, "ZoomBlur"},
                        {Tail::Roto, "RotoZoomBlur"},
                        {Tail::Directional, "DirectionalBlur"}};
  const int layerCounts[] = {10, 12, 16, 20, 30};
  struct Path { OverlayChoice choice; const char* name; };
  const Path paths[] = {{OverlayChoice::Gl, "gl"}, {OverlayChoice::Cpu, "cpu"}};
  for (const Size& size : sizes)
    for (const Path& path : paths) {
      const std::string px = std::to_string(size.width) + "x" + std::to_string(size.height) + "/" +
                             path.name;
      auto add = [&](const std::string& name, Tail tail, int layers) {
        benchmark::RegisterBenchmark(name.c_str(), OverlayFrame, size.width, size.height,
                                     path.choice, tail, layers)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            // With --benchmark_repetitions, the fastest run is the best estimate of the cost on
            // a machine that other work shares.
            ->ComputeStatistics("min", [](const std::vector<double>& v) {
              return *std::min_element(v.begin(), v.end());
            });
      };
      add("CaptureAndRedraw/" + px, Tail::Capture, 0);
      for (const Kind& kind : kinds)
        for (int layers : layerCounts)
          add(std::string(kind.name) + "/" + px + "/layers:" + std::to_string(layers), kind.tail,
              layers);
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (RenderContext) {
    DoneRenderPipeline();
    DoneOverlayFX();
  }
  DestroyGLWindow();
  return 0;
}
