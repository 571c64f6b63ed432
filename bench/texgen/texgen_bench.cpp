// texgen_bench — how long the generator takes: a production-like 256 x 256 recipe replayed
// from its file, the production's own texture file, and every operation on its own at
// 256 x 256 (per_pixel counter: time per pixel).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "texgen/dispatch.h"
#include "texgen/layers.h"
#include "texgen/tex_file.h"

namespace {

constexpr int32_t Size = 256;

struct Entry {
  int32_t code;
  std::vector<float> fields;
};

OpParams ToParams(const std::vector<float>& fields) {
  OpParams p = {};
  for (size_t k = 0; k < fields.size() && k < 10; ++k) p.p[k] = fields[k];
  return p;
}

// Red checkers with plasma light, wear and a soft relief: 27 entries over the five layers,
// the kind of list the production's texture is made of.
std::vector<std::vector<Entry>> ProductionRecipe() {
  return {
      {{5, {0, 32, 32, 190, 24, 16, 70, 8, 6}}, {33, {0, 0}}, {34, {0, 0}},
       {22, {0, 0, 10, -4, -4}}},
      {{2, {1, 64, 1234, 256, 150, 6, 0}}, {33, {1, 1}}, {31, {1, 1}}, {26, {1, 1}},
       {38, {1, 1, 24}}},
      {{0, {2, 16, 777, 256, 1}}, {6, {3, 99, 12, 0}}, {10, {2, 3, 2, 0.7f, 0.5f}},
       {39, {2, 2}}, {41, {2, 2, 1.5f, 1.0f}}, {40, {2, 2, 0.05f, 3.0f, 0.04f, 3.0f}}},
      {{3, {3, 0.9f}}, {11, {3, 1, 3, 1.2f, 1.0f}}, {21, {3, 3, 1.0f, 0.8f, 1.1f}},
       {37, {3, 3, 2}}},
      {{11, {0, 1, 4, 1.4f, 1.0f}}, {10, {4, 2, 4, 1.0f, 0.15f}}, {13, {4, 3, 4, 1.0f, 0.8f}},
       {35, {3, 3}}, {10, {4, 3, 4, 1.0f, 0.1f}}, {20, {4, 4, 1.1f, 0.95f, 0.9f}},
       {25, {4, 4}}, {33, {4, 4}}},
  };
}

std::string WriteRecipe(const std::vector<std::vector<Entry>>& recipe) {
  LayerHistory h[TexLayerCount] = {};
  for (int l = 0; l < TexLayerCount; ++l) {
    h[l].count = static_cast<int32_t>(recipe[l].size());
    for (size_t j = 0; j < recipe[l].size(); ++j) {
      h[l].codes[j] = recipe[l][j].code;
      h[l].params[j] = ToParams(recipe[l][j].fields);
    }
  }
  const std::vector<uint8_t> bytes = encodeTexHistories(h);
  const std::string path = "/tmp/texgen_bench_recipe.tex";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

void BM_ReplayProductionRecipe(benchmark::State& state) {
  const std::string path = WriteRecipe(ProductionRecipe());
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    randSeed = 0;
    loadTexFile(pixels, path, Size, Size, true);
    benchmark::DoNotOptimize(pixels.data());
  }
}
// Wall time is the figure (the operations share their rows with a second thread); the CPU
// column is the whole process's, so it shows the work done on both.
BENCHMARK(BM_ReplayProductionRecipe)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The production's own texture, as the loader makes it at start-up.
void BM_ReplayProductionTexture(benchmark::State& state) {
  const std::string path = std::string(CL_SOURCE_DIR) + "/demo/data/redcheckers.tex";
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    randSeed = 0;
    loadTexFile(pixels, path, Size, Size, true);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ReplayProductionTexture)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Typical fields of every operation (sources 0 and 1, destination 2).
std::vector<Entry> OperationSamples() {
  return {
      {0, {2, 16, 77, 256, 1}}, {1, {2, 0.05f, 0.07f, 256}}, {2, {2, 64, 77, 256, 140, 6, 1}},
      {3, {2, 1.0f}}, {4, {2, 10, 20, 30}}, {5, {2, 32, 32, 255, 0, 0, 0, 0, 255}},
      {6, {2, 17, 16, 1}}, {7, {2, -2.2f, -1.4f, 0.8f, 1.4f}}, {8, {2, 77, 30}},
      {10, {0, 1, 2, 0.5f, 0.5f}}, {11, {0, 1, 2, 1, 1}}, {12, {0, 1, 2, 0.5f, 0.5f}},
      {13, {0, 1, 2, 1, 1}}, {14, {0, 1, 2, 1, 1}}, {15, {0, 1, 2, 1, 1}},
      {16, {0, 1, 2, 1, 1}}, {17, {0, 1, 2, 1, 1}}, {20, {0, 2, 1.1f, 0.9f, 1.0f}},
      {21, {0, 2, 1.2f, 0.8f, 1.0f}}, {22, {0, 2, 10, -10, 5}}, {23, {0, 2, 30, 0.1f, -5}},
      {24, {0, 2, 0.02f, 0.03f, 0.04f}}, {25, {0, 2}}, {26, {0, 2}}, {30, {0, 2}},
      {31, {0, 2}}, {32, {0, 2, 3}}, {33, {0, 2}}, {34, {0, 2}}, {35, {0, 2}}, {36, {0, 2}},
      {37, {0, 2, 4}}, {38, {0, 2, 24}}, {39, {0, 2}}, {40, {0, 2, 0.05f, 4, 0.04f, 4}},
      {41, {0, 2, 2, 1}}, {42, {0, 1, 2, 0.1f, 0.1f}}, {43, {0, 2}}, {44, {0, 2, 5, 3}},
      {45, {0, 2, 17, -9}}, {46, {0, 2, 1}}, {47, {0, 2, 40}}, {48, {0, 2}}, {49, {0, 2}},
      {50, {0, 2}}, {51, {0, 2}},
  };
}

void BM_Operation(benchmark::State& state, Entry entry) {
  initLayers(Size, Size);
  randSeed = 1;
  runOperation(0, ToParams({0, 8, 5, 256, 1}));
  runOperation(0, ToParams({1, 32, 9, 256, 1}));
  const OpParams params = ToParams(entry.fields);
  for (auto _ : state) {
    runOperation(entry.code, params);
    benchmark::DoNotOptimize(layers[2].data());
  }
  // An inverted rate: seconds per pixel, printed with its SI prefix ("18.5ns").
  state.counters["per_pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * Size * Size,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  freeLayers();
}

const bool registered = [] {
  for (const Entry& e : OperationSamples()) {
    const TexOperation* op = findOperation(e.code);
    benchmark::RegisterBenchmark((std::string("BM_Operation/") + op->name).c_str(), BM_Operation, e)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
