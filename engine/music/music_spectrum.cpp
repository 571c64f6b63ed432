// music_spectrum.cpp — windowing and the FFT (kissfft).
#include "engine/music/music_spectrum.h"

#include <kiss_fftr.h>

#include <cmath>

namespace {
// A Hann window keeps half of a sine's amplitude on average, and a real FFT of N points puts
// N/2 of the rest into the positive bin: N/4 in all, so this brings a full-scale sine to 1.0.
// The 0 Hz bin has no negative twin and takes half of that.
constexpr float BinScale = 4.0f / SpectrumWindowFrames;
}  // namespace

bool MusicSpectrumCreate(MusicSpectrum* spectrum) {
  *spectrum = MusicSpectrum{};
  spectrum->fft = kiss_fftr_alloc(SpectrumWindowFrames, 0, nullptr, nullptr);
  if (!spectrum->fft) return false;
  // Periodic Hann: its mean is exactly one half, which BinScale relies on.
  const double pi = std::acos(-1.0);
  for (int i = 0; i < SpectrumWindowFrames; ++i)
    spectrum->window[i] = float(0.5 - 0.5 * std::cos(2.0 * pi * i / SpectrumWindowFrames));
  return true;
}

void MusicSpectrumCompute(MusicSpectrum* spectrum, const float* frames, float* dest) {
  for (int i = 0; i < SpectrumWindowFrames; ++i)
    spectrum->mono[i] = 0.5f * (frames[2 * i] + frames[2 * i + 1]) * spectrum->window[i];
  kiss_fft_cpx bins[SpectrumBins + 1];
  kiss_fftr(spectrum->fft, spectrum->mono, bins);
  for (int k = 0; k < SpectrumBins; ++k)
    dest[k] = std::sqrt(bins[k].r * bins[k].r + bins[k].i * bins[k].i) * BinScale;
  dest[0] *= 0.5f;
}

void MusicSpectrumComputeEndingAt(MusicSpectrum* spectrum, const float* left, const float* right,
                                  size_t count, long end, float* dest) {
  float frames[2 * SpectrumWindowFrames];
  for (int i = 0; i < SpectrumWindowFrames; ++i) {
    const long at = end - SpectrumWindowFrames + i;
    const bool inside = at >= 0 && static_cast<size_t>(at) < count;
    frames[2 * i] = inside ? left[at] : 0.0f;
    frames[2 * i + 1] = inside ? right[at] : 0.0f;
  }
  MusicSpectrumCompute(spectrum, frames, dest);
}

void MusicSpectrumFree(MusicSpectrum* spectrum) {
  if (spectrum->fft) kiss_fftr_free(spectrum->fft);
  *spectrum = MusicSpectrum{};
}
