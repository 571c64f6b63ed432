// spectrum.h — the analyser the production's Scene 11 listens through, rebuilt offline so the
// soundtrack can be checked and plotted: the magnitudes of the last 1024 mono samples under a
// Hann window, 512 bins from 0 Hz (bin k centred at k * rate / 1024), scaled so that a
// full-scale sine centred on a bin reads 1.0 there.
#pragma once
#include <cstddef>
#include <vector>

constexpr int SpectrumProbeWindow = 1024;
constexpr int SpectrumProbeBins = 512;

struct SpectrumProbe {
  void* fft = nullptr;  // kiss_fftr_cfg
  std::vector<float> window, frame;
  std::vector<float> bins;  // SpectrumProbeBins magnitudes after SpectrumProbeRun
};
void SpectrumProbeCreate(SpectrumProbe& p);
void SpectrumProbeFree(SpectrumProbe& p);
// Analyses the 1024 samples of mono that end just before sample index end (zeros before the
// start). Fills p.bins.
void SpectrumProbeRun(SpectrumProbe& p, const std::vector<float>& mono, size_t end);
