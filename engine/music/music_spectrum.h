// music_spectrum.h — the magnitude spectrum of the last 1024 frames heard.
//
// Mono mix of left and right, Hann window, real FFT of 1024 points; bin k is centred at
// k * 44100 / 1024 Hz, and the 512 bins run from 0 Hz to just below 22050 Hz. Magnitudes are
// scaled so that a full-scale sine centred on a bin reads 1.0 there.
#pragma once
#include <cstddef>


constexpr int SpectrumWindowFrames = 1024;
constexpr int SpectrumBins = SpectrumWindowFrames / 2;

struct kiss_fftr_state;

struct MusicSpectrum {
  kiss_fftr_state* fft = nullptr;
  float window[SpectrumWindowFrames] = {};
  float mono[SpectrumWindowFrames] = {};
};

// False when the FFT plan cannot be allocated (nothing is left allocated then).
bool MusicSpectrumCreate(MusicSpectrum* spectrum);
// Frames: SpectrumWindowFrames stereo frames, oldest first. Dest: SpectrumBins magnitudes.
void MusicSpectrumCompute(MusicSpectrum* spectrum, const float* frames, float* dest);
// The same for a sound held as two channels of count frames each: the window is the
// SpectrumWindowFrames frames before frame end, silent where it reaches outside the sound.
void MusicSpectrumComputeEndingAt(MusicSpectrum* spectrum, const float* left, const float* right,
                                  size_t count, long end, float* dest);
void MusicSpectrumFree(MusicSpectrum* spectrum);
