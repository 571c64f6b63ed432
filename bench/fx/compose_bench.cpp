// Milliseconds to blend the blur layers in memory (the CPU overlay path's kernel alone, no GL):
// turned layers as the roto-zoom blur lays them out and upright ones as the zoom blur does, at
// the production's sizes, on one thread and on two; the roto-zoom blur also on 4, 8 and every
// processor the process may use (the last row of each), up to 2880 x 2160, to show how many
// threads the composition still gains from at each size. ns/px-layer counts every layer, the
// faint first ones that the path leaves out included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/fx/overlay_compose.h"
#include "engine/worker_crew.h"

namespace {
// The capture texture's side: 1024 up to that size, the next power of two above it.
int TextureSizeFor(int width, int height) {
  int side = 1024;
  while (side < width || side < height) side *= 2;
  return side;
}

// A frame with structure at every scale, so the taps touch memory as a real picture's do.
std::vector<uint32_t> TestFrame(int width, int height) {
  std::vector<uint32_t> pixels(size_t(width) * height);
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[size_t(y) * width + x] =
          (random() & 0x3f3f3f) | (uint32_t((x ^ y) & 0xc0) << 8) | 0xff000000u;
  return pixels;
}

// Layer i shrinks the capture's window by spread * i / 100 on every side and, when turned, is
// turned by the sum of the first i angle steps about the window's centre.
std::vector<ComposeLayer> Layers(int width, int height, int count, double spread, double angleStep,
                                 double alpha) {
  const int textureSize = TextureSizeFor(width, height);
  const double u = double(width) / textureSize, v = double(height) / textureSize;
  const double hx = width / 2, hy = height / 2;
  std::vector<ComposeLayer> layers;
  double turn = 0, angle = 0;
  for (int i = 1; i <= count; ++i, angle += angleStep) {
    turn += angle;
    const double c = std::cos(turn * M_PI / 180), s = std::sin(turn * M_PI / 180);
    const double cx[4] = {-hx, -hx, hx, hx}, cy[4] = {-hy, hy, hy, -hy};
    ComposeLayer layer = {};
    for (int k = 0; k < 4; ++k) {
      layer.x[k] = hx + c * cx[k] - s * cy[k];
      layer.y[k] = hy + s * cx[k] + c * cy[k];
    }
    const double d = spread * i / 100;
    layer.s0 = d;
    layer.s1 = u - d;
    layer.t0 = d;
    layer.t1 = v - d;
    layer.alpha = float(alpha - alpha * (i - 1) / count);
    layers.push_back(layer);
  }
  return layers;
}

void Compose(benchmark::State& state, int width, int height, int count, double angleStep,
             ComposeKernel kernel = ComposeKernel::Fastest,
             FaintLayers faint = FaintLayers::LeftOut) {
  if (!ComposeHasKernel(kernel)) {
    state.SkipWithError("this processor does not run that loop");
    return;
  }
  const int threads = int(state.range(0));
  const std::vector<uint32_t> pixels = TestFrame(width, height);
  const std::vector<ComposeLayer> layers = Layers(width, height, count, 0.2, angleStep, 0.5);
  std::vector<uint32_t> out(pixels.size());
  const ComposeFrame frame = {pixels.data(), width, height, TextureSizeFor(width, height)};
  for (auto _ : state)
    ComposeLayers(frame, layers.data(), count, out.data(), kernel, threads, faint);
  state.counters["ns/px-layer/thread"] = benchmark::Counter(
      double(width) * height * count / threads,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}  // namespace

// 1, 2, 4, 8 threads and every processor the process may use.
void ThreadCounts(benchmark::internal::Benchmark* bench) {
  for (int threads : {1, 2, 4, 8})
    if (threads < WorkerCrewSize()) bench->Arg(threads);
  bench->Arg(WorkerCrewSize());
}

BENCHMARK_CAPTURE(Compose, turned30_640x480, 640, 480, 30, 0.1)
    ->Apply(ThreadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, turned20_640x480, 640, 480, 20, 0.1)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// Every layer drawn, the faint first ones too: what the loop itself costs per pixel and layer.
BENCHMARK_CAPTURE(Compose, turned30_640x480_every_layer, 640, 480, 30, 0.1, ComposeKernel::Fastest,
                  FaintLayers::Drawn)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The loop a processor without AVX-512 runs, on this one.
BENCHMARK_CAPTURE(Compose, turned30_640x480_avx2, 640, 480, 30, 0.1, ComposeKernel::Avx2)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, upright16_640x480, 640, 480, 16, 0.0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, turned30_1024x768, 1024, 768, 30, 0.1)
    ->Apply(ThreadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, turned30_1440x1080, 1440, 1080, 30, 0.1)
    ->Apply(ThreadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, turned30_2880x2160, 2880, 2160, 30, 0.1)
    ->Apply(ThreadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, upright16_1024x768, 1024, 768, 16, 0.0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
