// dsp.h — the synthesiser's building blocks: random numbers, oscillators, envelopes, filters.
// Everything here is deterministic: the same calls give the same samples on every run, so the
// rendered soundtrack is reproducible byte for byte.
#pragma once
#include <cmath>
#include <cstdint>

constexpr double SynthPi = 3.14159265358979323846;

// xorshift32: cheap, and every voice seeds its own, so a note sounds the same wherever it
// lands in the piece. A zero seed would stay zero, so it is replaced.
struct SynthRandom {
  uint32_t state = 0x9E3779B9u;
};
void SynthRandomSeed(SynthRandom& r, uint32_t seed);
float SynthRandomNoise(SynthRandom& r);  // uniform in [-1, 1)
float SynthRandomUnit(SynthRandom& r);   // uniform in [0, 1)

enum class Wave { None, Sine, Saw, Square, Triangle, Noise };

// One band-limited oscillator (polyBLEP corrections on the saw and square edges keep high
// notes from aliasing into audible whistles).
struct Oscillator {
  Wave wave = Wave::Saw;
  double phase = 0;  // 0..1
};
float OscillatorStep(Oscillator& o, double freq, double sampleRate, SynthRandom& noise);

// Attack/decay/sustain/release with exponential decay and release. After the release time the
// level is about e^-5 of where it started; EnvelopeLevel then ramps the rest linearly to exactly
// 0 over EnvelopeTailSeconds, so a voice never ends on a step (a click).
struct Envelope {
  double attack = 0.005, decay = 0.2, sustain = 0.7, release = 0.1;  // seconds, level 0..1
};
constexpr double EnvelopeTailSeconds = 0.005;
// Level at time t after note-on for a note held for gate seconds.
double EnvelopeLevel(const Envelope& e, double t, double gate);
// Seconds after note-on at which the level has reached 0 for good.
double EnvelopeEnd(const Envelope& e, double gate);

// Topology-preserving state-variable filter (one per channel): stable under fast cutoff
// modulation, which the filter envelopes and sweeps rely on.
struct SvfFilter {
  double ic1 = 0, ic2 = 0;
  double g = 0, k = 2, a1 = 0, a2 = 0, a3 = 0;
};
// res 0..1: 0 is a gentle slope, near 1 a whistling peak. cutoff is clamped below Nyquist.
void SvfSetup(SvfFilter& f, double cutoff, double res, double sampleRate);
struct SvfOut {
  double low, band, high;
};
SvfOut SvfStep(SvfFilter& f, double in);

inline double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
inline double DbToGain(double db) { return std::pow(10.0, db / 20.0); }
inline double GainToDb(double g) { return 20.0 * std::log10(g); }
