// Bin k sits at k * 44100 / 1024 Hz and a full-scale sine reads about 1.0 in its bin: scenes
// pick bins and thresholds by these numbers, so the scale and layout are what is checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/music/music_spectrum.h"

namespace {
const double Pi = std::acos(-1.0);

// Builds one analysis window of interleaved stereo: frame i puts its left sample at 2 * i and its
// right one at 2 * i + 1, so the signal is called once per frame with both addresses.
std::vector<float> Window(const std::function<void(int i, float* left, float* right)>& signal) {
  std::vector<float> frames(2 * SpectrumWindowFrames);
  for (int i = 0; i < SpectrumWindowFrames; ++i) signal(i, &frames[2 * i], &frames[2 * i + 1]);
  return frames;
}

// Captures by value, because the returned function runs after the parameters are gone.
std::function<void(int, float*, float*)> Sine(double hz, float leftGain, float rightGain) {
  return [=](int i, float* left, float* right) {
    float s = float(std::sin(2 * Pi * hz * i / 44100.0));
    *left = leftGain * s;
    *right = rightGain * s;
  };
}
}  // namespace

TEST(MusicSpectrum, PutsEachToneInItsBinAtItsLevel) {
  struct Row {
    const char* name;
    std::function<void(int, float*, float*)> signal;
    int bin;      // -1: silence, every bin zero
    float level;
    float tolerance;
  };
  // 9000 * 1024 / 44100 is 208.98, just off the centre of bin 209, hence the wider tolerance of
  // that row. A full-scale tone in one channel reads 0.5 because the level is the mean of both
  // channels.
  const Row rows[] = {
      {"full-scale sine centred on bin 100", Sine(100 * 44100.0 / 1024, 1, 1), 100, 1.0f, 1e-3f},
      {"full-scale 9 kHz", Sine(9000, 1, 1), 209, 1.0f, 0.01f},
      {"sine in the left channel only", Sine(50 * 44100.0 / 1024, 1, 0), 50, 0.5f, 1e-3f},
      {"near the top of the range", Sine(511 * 44100.0 / 1024, 0.5f, 0.5f), 511, 0.5f, 1e-3f},
      {"a steady offset", [](int, float* l, float* r) { *l = *r = 0.25f; }, 0, 0.25f, 1e-3f},
      {"silence", [](int, float* l, float* r) { *l = *r = 0; }, -1, 0, 0},
  };
  MusicSpectrum spectrum;
  ASSERT_TRUE(MusicSpectrumCreate(&spectrum));
  for (const Row& row : rows) {
    float bins[SpectrumBins];
    // The vector from Window is a temporary that lives until this statement ends, so its data
    // pointer holds for the whole call.
    MusicSpectrumCompute(&spectrum, Window(row.signal).data(), bins);
    for (int k = 0; k < SpectrumBins; ++k) {
      if (row.bin < 0) {
        EXPECT_EQ(bins[k], 0.0f) << row.name << " bin " << k;
      } else if (k == row.bin) {
        EXPECT_NEAR(bins[k], row.level, row.tolerance) << row.name;
      } else if (std::abs(k - row.bin) > 2) {
        // The two bins on either side of the peak go unchecked, since a windowed tone spreads into
        // its neighbours.
        EXPECT_LT(bins[k], 0.01f) << row.name << " bin " << k;
      }
    }
  }
  MusicSpectrumFree(&spectrum);
}
