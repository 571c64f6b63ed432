// spectrum.cpp — Hann-windowed real FFT through kissfft.
#include "tools/synth/spectrum.h"

#include <kiss_fftr.h>

#include <cmath>

void SpectrumProbeCreate(SpectrumProbe& p) {
  p.fft = kiss_fftr_alloc(SpectrumProbeWindow, 0, nullptr, nullptr);
  p.window.resize(SpectrumProbeWindow);
  p.frame.resize(SpectrumProbeWindow);
  p.bins.assign(SpectrumProbeBins, 0.0f);
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < SpectrumProbeWindow; ++i)
    p.window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * i / SpectrumProbeWindow));
}

void SpectrumProbeFree(SpectrumProbe& p) {
  if (p.fft) kiss_fftr_free(p.fft);
  p = SpectrumProbe{};
}

void SpectrumProbeRun(SpectrumProbe& p, const std::vector<float>& mono, size_t end) {
  for (int i = 0; i < SpectrumProbeWindow; ++i) {
    long at = static_cast<long>(end) - SpectrumProbeWindow + i;
    float v = at >= 0 && static_cast<size_t>(at) < mono.size() ? mono[at] : 0.0f;
    p.frame[i] = v * p.window[i];
  }
  kiss_fft_cpx out[SpectrumProbeWindow / 2 + 1];
  kiss_fftr(static_cast<kiss_fftr_cfg>(p.fft), p.frame.data(), out);
  // A Hann window sums to N / 2, so a sine of amplitude A gives A * N / 4 in its bin.
  const float scale = 4.0f / SpectrumProbeWindow;
  for (int k = 0; k < SpectrumProbeBins; ++k)
    p.bins[k] = std::sqrt(out[k].r * out[k].r + out[k].i * out[k].i) * scale;
}
