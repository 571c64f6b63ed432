// Milliseconds of one present on the offscreen software GL: the plain swap of a window, and
// full screen on the desktop's mode, where the chosen-size frame is scaled to the display
// (1024x768 on the offscreen driver) with bars, by a whole-number scale or a filtered one.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "engine/window.h"

namespace {
void Present(benchmark::State& state, int width, int height, bool fullscreen) {
  PlatformUseOffscreen();
  WindowChangesMode = false;
  CreateGLWindow("bench", width, height, 32, fullscreen);
  glClearColor(0.3f, 0.1f, 0, 1);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    SwapGLWindow();
    // The offscreen swap never waits, so finish here or llvmpipe queues frames unmeasured.
    glFinish();
  }
  DestroyGLWindow();
}
}  // namespace

BENCHMARK_CAPTURE(Present, window_640x480, 640, 480, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Present, fullscreen_512x384_x2, 512, 384, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Present, fullscreen_640x480_x1_6, 640, 480, true)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
