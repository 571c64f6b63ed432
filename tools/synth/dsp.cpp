// dsp.cpp — oscillators, envelopes and the state-variable filter.
#include "tools/synth/dsp.h"

#include <algorithm>

// Generates the raw material of a voice: noise, waveforms, envelope levels and filtered samples.
// Random numbers, oscillators and filters keep their state in structs the caller owns and advance
// it one sample per step, so the order of calls shapes the result. Envelopes hold no state and can
// be asked for any time. A filter needs SvfSetup before its first SvfStep.
void SynthRandomSeed(SynthRandom& r, uint32_t seed) {
  // Mix the seed so that neighbouring seeds (note 1, note 2, ...) start far apart.
  uint32_t s = seed * 0x9E3779B1u + 0x7F4A7C15u;
  s ^= s >> 15;
  s *= 0x85EBCA77u;
  s ^= s >> 13;
  r.state = s ? s : 0x9E3779B9u;
}

// These shifts never turn a non-zero state into zero, so the seed's zero check is enough.
static uint32_t NextBits(SynthRandom& r) {
  uint32_t x = r.state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  r.state = x;
  return x;
}

// Keeps 24 bits, which a float holds exactly; with all 32, rounding could produce 1.0.
float SynthRandomUnit(SynthRandom& r) { return (NextBits(r) >> 8) * (1.0f / 16777216.0f); }
float SynthRandomNoise(SynthRandom& r) { return SynthRandomUnit(r) * 2.0f - 1.0f; }

// The polyBLEP residual: a two-sample polynomial that rounds off a unit step at phase 0.
static double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

float OscillatorStep(Oscillator& o, double freq, double sampleRate, SynthRandom& noise) {
  // The cap at half a cycle means a single subtraction is enough to wrap the phase.
  double dt = std::min(freq / sampleRate, 0.5);
  double p = o.phase;
  double v = 0;
  switch (o.wave) {
    case Wave::None: v = 0; break;
    case Wave::Sine: v = std::sin(2.0 * SynthPi * p); break;
    case Wave::Saw: v = 2.0 * p - 1.0 - PolyBlep(p, dt); break;
    case Wave::Square: {
      v = p < 0.5 ? 1.0 : -1.0;
      v += PolyBlep(p, dt);
      // The falling edge lies half a cycle on, so its correction uses a shifted phase and the
      // opposite sign.
      double q = p + 0.5;
      if (q >= 1.0) q -= 1.0;
      v -= PolyBlep(q, dt);
      break;
    }
    case Wave::Triangle: v = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p; break;
    case Wave::Noise: v = SynthRandomNoise(noise); break;
  }
  p += dt;
  if (p >= 1.0) p -= 1.0;
  o.phase = p;
  return static_cast<float>(v);
}

double EnvelopeLevel(const Envelope& e, double t, double gate) {
  if (t < 0) return 0;
  // The level the held part reaches at time x (attack, then decay towards sustain).
  auto held = [&e](double x) {
    if (x < e.attack) return x / e.attack;
    double d = std::max(e.decay, 1e-4);
    return e.sustain + (1.0 - e.sustain) * std::exp(-5.0 * (x - e.attack) / d);
  };
  if (t < gate) return held(t);
  // Release starts from the level actually reached: a 0.01 s attack let go after 0.005 s fades
  // from 0.5, without a jump.
  double from = held(gate);
  double r = std::max(e.release, 1e-3);
  double x = t - gate;
  if (x < r) return from * std::exp(-5.0 * x / r);
  double last = from * std::exp(-5.0);
  double y = x - r;
  if (y >= EnvelopeTailSeconds) return 0;
  return last * (1.0 - y / EnvelopeTailSeconds);
}

double EnvelopeEnd(const Envelope& e, double gate) {
  // The release floor must match the one in EnvelopeLevel, or voices would end early or late.
  return gate + std::max(e.release, 1e-3) + EnvelopeTailSeconds;
}

// Leaves ic1 and ic2 alone, so the cutoff can move while a sound runs.
void SvfSetup(SvfFilter& f, double cutoff, double res, double sampleRate) {
  double fc = std::clamp(cutoff, 10.0, sampleRate * 0.45);
  f.g = std::tan(SynthPi * fc / sampleRate);
  // k runs from 2 down to 0.04 and stays above 0, so some damping remains at full resonance.
  f.k = 2.0 - 1.96 * std::clamp(res, 0.0, 1.0);
  f.a1 = 1.0 / (1.0 + f.g * (f.g + f.k));
  f.a2 = f.g * f.a1;
  f.a3 = f.g * f.a2;
}

SvfOut SvfStep(SvfFilter& f, double in) {
  double v3 = in - f.ic2;
  double v1 = f.a1 * f.ic1 + f.a2 * v3;
  double v2 = f.ic2 + f.a2 * f.ic1 + f.a3 * v3;
  f.ic1 = 2.0 * v1 - f.ic1;
  f.ic2 = 2.0 * v2 - f.ic2;
  return SvfOut{v2, v1, in - f.k * v1 - v2};
}
