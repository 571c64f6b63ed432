// What the sound layer costs the frame loop and how finely its clock moves.
//   FrameReadings: ReadDemoClock + ReadSpectrum, as one frame calls them, per output (the
//     virtual one steps 1/60 s per frame, so its figure includes decoding on the spot).
//   StartMusic: start-up of a 60 s Ogg Vorbis stream and its stop (decodes the first 800 ms).
//   ClockSteps: the clock read at 60 Hz and at 1 kHz for 3 s after a 200 ms settling; counters
//     give the smallest and largest step between readings and the largest difference between
//     a step and the wall time that passed (the clock's own roughness, free of the sleep's
//     jitter), in milliseconds.
// The device output runs on SDL's dummy driver here (no sound card on these machines); on a
// desktop the same code runs on the real one.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/music/music.h"
#include "engine/timeline/script.h"

namespace {
namespace fs = std::filesystem;
enum Output { Device, Silent, Virtual };

fs::path MusicPath() {
  return fs::temp_directory_path() / ("cl-music-bench-" + std::to_string(getpid()) + ".ogg");
}

// Sixty seconds of a slowly changing chord, so the encoder and the spectrum have real work.
void WriteMusic() {
  SF_INFO info = {};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open(MusicPath().c_str(), SFM_WRITE, &info);
  if (!file) return;
  const double pi = std::acos(-1.0);
  std::vector<float> block(2 * 44100);
  for (int second = 0; second < 60; ++second) {
    for (int i = 0; i < 44100; ++i) {
      double t = second + i / 44100.0;
      double s = 0.3 * std::sin(2 * pi * (220 + 5 * second) * t) +
                 0.2 * std::sin(2 * pi * 330 * t) +
                 0.1 * std::sin(2 * pi * 1760 * t * (1 + 0.01 * std::sin(t)));
      block[2 * i] = block[2 * i + 1] = float(s);
    }
    sf_writef_float(file, block.data(), 44100);
  }
  sf_close(file);
}

void Start(Output output) {
  MusicFile = MusicPath().string();
  MusicOffset = 0;
  MusicEndTime = 0;
  if (output == Virtual) {
    StartMusicVirtual();
  } else {
    StartMusic(output == Device);
  }
  EnableSpectrum();
}

void FrameReadings(benchmark::State& state) {
  Output output = Output(state.range(0));
  Start(output);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  float spectrum[SpectrumSize];
  int frame = 0;
  for (auto _ : state) {
    if (output == Virtual) SetVirtualMusicPosition(frame++ * 1000 / 60);
    benchmark::DoNotOptimize(ReadDemoClock());
    ReadSpectrum(spectrum);
    benchmark::DoNotOptimize(spectrum[0]);
  }
  StopMusic();
}
BENCHMARK(FrameReadings)->ArgName("output")->Arg(Device)->Arg(Silent)->Arg(Virtual)
    ->Unit(benchmark::kMicrosecond);

void StartMusic(benchmark::State& state) {
  for (auto _ : state) {
    Start(Silent);
    StopMusic();
  }
}
BENCHMARK(StartMusic)->Unit(benchmark::kMillisecond);

void ClockSteps(benchmark::State& state) {
  Output output = Output(state.range(0));
  auto period = std::chrono::microseconds(state.range(1));
  for (auto _ : state) {
    Start(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<int32_t> readings;
    std::vector<double> wall;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < int(std::chrono::seconds(3) / period); ++i) {
      next += period;
      std::this_thread::sleep_until(next);
      readings.push_back(ReadDemoClock());
      wall.push_back(std::chrono::duration<double, std::milli>(
                         std::chrono::steady_clock::now().time_since_epoch()).count());
    }
    StopMusic();
    int32_t smallest = INT32_MAX, largest = INT32_MIN;
    double rough = 0;
    for (size_t i = 1; i < readings.size(); ++i) {
      int32_t step = readings[i] - readings[i - 1];
      smallest = std::min(smallest, step);
      largest = std::max(largest, step);
      rough = std::max(rough, std::abs(step - (wall[i] - wall[i - 1])));
    }
    state.counters["step_min_ms"] = smallest;
    state.counters["step_max_ms"] = largest;
    state.counters["off_wall_max_ms"] = rough;
  }
}
BENCHMARK(ClockSteps)->ArgNames({"output", "period_us"})
    ->Args({Device, 16667})->Args({Silent, 16667})->Args({Device, 1000})->Args({Silent, 1000})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  WriteMusic();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove(MusicPath());
  return 0;
}
