// voices.cpp — the synthesiser voice (unison oscillators, sub, filter with its envelope) and
// the four drum voices.
#include "tools/synth/voices.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns one note event into samples and adds them to a stereo track. VoiceRender picks a renderer
// by instrument kind; each seeds its own generator from the event, so its random draws do not
// depend on voices rendered earlier. The renderers step through the frames from the note's start,
// reading envelopes as functions of time while filters and oscillators carry state between frames.
// WriteFrame sums the result into the track, which must already have its size.
constexpr int kControlBlock = 16;  // samples between filter coefficient updates

// Amplitude envelope of the drums: a 1 ms rise, an exponential fall, and a short linear run-out
// to exactly zero once the fall is below -60 dB, so a hit never ends on a step.
double DrumEnvelope(double t, double decay) {
  const double rise = 0.001;
  double end = decay * 6.9;  // e^-6.9 = 0.001
  // Negative times give silence, which RenderClap relies on for slaps that have not begun.
  if (t < 0 || t >= end + EnvelopeTailSeconds) return 0;
  if (t < rise) return t / rise;
  if (t < end) return std::exp(-(t - rise) / decay);
  return std::exp(-(end - rise) / decay) * (1.0 - (t - end) / EnvelopeTailSeconds);
}

double DrumSeconds(double decay) { return decay * 6.9 + EnvelopeTailSeconds; }

// Equal-power panning: the squared gains sum to 2 everywhere. Centre gives 1 and 1, hard left
// 1.414 and 0.
void PanGains(double pan, double& l, double& r) {
  double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * SynthPi / 4.0;
  l = std::cos(a) * std::sqrt(2.0);
  r = std::sin(a) * std::sqrt(2.0);
}

double Saturate(double x, double drive) {
  if (drive <= 0) return x;
  double k = 1.0 + drive * 4.0;
  // Dividing by tanh(k) maps an input of 1 to 1 at any drive. Drive 0.5 gives k = 3, which lifts a
  // quiet 0.1 to about 0.29.
  return std::tanh(x * k) / std::tanh(k);
}

// Renderers that saturate apply this result afterwards, so velocity and gain change loudness but
// not distortion. The random draw happens only with humanize on; turning it on shifts the voice's
// later draws.
double HumanVelocity(const InstrumentParams& p, const NoteEvent& e, SynthRandom& rnd) {
  double v = e.velocity;
  if (p.humanize > 0) v *= 1.0 - p.humanize * SynthRandomUnit(rnd);
  return v * DbToGain(p.gain);
}

// Frames past the end are dropped, which cuts a tail that outlasts the track.
void WriteFrame(StereoBuffer& out, size_t i, double l, double r) {
  if (i >= out.left.size()) return;
  out.left[i] += static_cast<float>(l);
  out.right[i] += static_cast<float>(r);
}

void RenderSynth(const Score& s, const Instrument& ins, const NoteEvent& e, StereoBuffer& out) {
  const InstrumentParams& p = ins.params;
  const double sr = s.sampleRate;
  SynthRandom rnd;
  SynthRandomSeed(rnd, e.seed);
  double velocity = HumanVelocity(p, e, rnd);
  Envelope amp{p.attack, p.decay, p.sustain, p.release};
  Envelope fenv{p.fattack, p.fdecay, p.fsustain, p.release};
  double freq = MidiToHz(e.note);
  int n = static_cast<int>(std::lround(p.voices));
  struct Unison {
    Oscillator a, b;
    double ratio, ratio2, panL, panR;
  };
  std::vector<Unison> uni(n);
  // Copies with random phases add in power rather than amplitude, so four of them each get half
  // the level.
  double norm = 1.0 / std::sqrt(static_cast<double>(n));
  for (int i = 0; i < n; ++i) {
    double pos = n > 1 ? static_cast<double>(i) / (n - 1) * 2.0 - 1.0 : 0.0;  // -1..1
    Unison& u = uni[i];
    u.a.wave = p.wave;
    u.b.wave = p.wave2;
    // Free-running oscillators: random start phases keep stacked unison copies from
    // starting in step, which would sound like one loud, phasey oscillator.
    u.a.phase = n > 1 ? SynthRandomUnit(rnd) : 0.0;
    u.b.phase = SynthRandomUnit(rnd);
    // Spread 20 puts the outer copies 10 cents below and above the note; ratio2 builds on this, so
    // both oscillators spread alike.
    u.ratio = std::pow(2.0, pos * p.spread * 0.5 / 1200.0);
    u.ratio2 = u.ratio * std::pow(2.0, (p.detune2 + p.octave2 * 1200.0) / 1200.0);
    PanGains(pos * p.width, u.panL, u.panR);
    u.panL *= norm;
    u.panR *= norm;
  }
  Oscillator sub{Wave::Sine, 0.0};
  double balanceL, balanceR;
  PanGains(p.pan, balanceL, balanceR);
  SvfFilter fl, fr;
  // Relative to middle C: with keytrack 1 a note an octave above it doubles the cutoff, with 0 the
  // factor is 1.
  double keyScale = std::pow(freq / 261.63, p.keytrack);
  double seconds = VoiceSeconds(ins, e);
  size_t first = static_cast<size_t>(std::llround(e.start * sr));
  size_t frames = static_cast<size_t>(seconds * sr) + 1;
  for (size_t k = 0; k < frames; ++k) {
    double t = k / sr;
    // Frame 0 passes this test, so the filters are set up before their first step. The sweep is
    // read at song time, the envelope at time since the note began. Envamount 2 at envelope level
    // 0.5 opens the cutoff one octave.
    if (k % kControlBlock == 0) {
      double base = ScoreSweepValue(s, e.instrument, SweepParam::Cutoff, e.start + t, p.cutoff);
      double cut = base * keyScale * std::pow(2.0, p.envamount * EnvelopeLevel(fenv, t, e.length));
      SvfSetup(fl, cut, p.res, sr);
      SvfSetup(fr, cut, p.res, sr);
    }
    double f = freq;
    if (p.vibrato > 0) {
      // With the default delay of 0.3 s the vibrato is at half depth after 0.5 s and at full depth
      // after 0.7 s.
      double fade = std::clamp((t - p.vibdelay) / 0.4, 0.0, 1.0);
      f *= std::pow(2.0, fade * p.vibrato / 1200.0 * std::sin(2.0 * SynthPi * p.vibrate * t));
    }
    double l = 0, r = 0;
    for (Unison& u : uni) {
      double v = OscillatorStep(u.a, f * u.ratio, sr, rnd);
      if (p.wave2 != Wave::None) v += p.mix2 * OscillatorStep(u.b, f * u.ratio2, sr, rnd);
      l += v * u.panL;
      r += v * u.panR;
    }
    // The sub goes in equally on both sides, outside the unison scaling but ahead of the filter
    // and drive.
    if (p.sub > 0) {
      double v = p.sub * OscillatorStep(sub, f * 0.5, sr, rnd);
      l += v;
      r += v;
    }
    double a = EnvelopeLevel(amp, t, e.length) * velocity;
    // Saturation comes before the amplitude envelope, so a note keeps its distortion as it fades.
    l = Saturate(SvfStep(fl, l).low, p.drive) * a * balanceL;
    r = Saturate(SvfStep(fr, r).low, p.drive) * a * balanceR;
    WriteFrame(out, first + k, l, r);
  }
}

void RenderKick(const Score& s, const Instrument& ins, const NoteEvent& e, StereoBuffer& out) {
  const InstrumentParams& p = ins.params;
  const double sr = s.sampleRate;
  SynthRandom rnd;
  SynthRandomSeed(rnd, e.seed);
  double velocity = HumanVelocity(p, e, rnd);
  double end = p.tone > 0 ? p.tone : 48.0;
  double start = p.punch > 0 ? p.punch : 160.0;
  double pl, pr;
  PanGains(p.pan, pl, pr);
  SvfFilter clickFilter;
  SvfSetup(clickFilter, 3000.0, 0.2, sr);
  double phase = 0;
  size_t first = static_cast<size_t>(std::llround(e.start * sr));
  size_t frames = static_cast<size_t>(VoiceSeconds(ins, e) * sr) + 1;
  for (size_t k = 0; k < frames; ++k) {
    double t = k / sr;
    double f = end + (start - end) * std::exp(-t / p.sweep);
    double body = std::sin(2.0 * SynthPi * phase);
    // Summing the phase keeps the wave continuous while the pitch falls; taking off the floor
    // holds it in 0..1, so precision does not suffer as it grows.
    phase += f / sr;
    phase -= std::floor(phase);
    double click = SvfStep(clickFilter, SynthRandomNoise(rnd)).band * std::exp(-t / 0.003);
    double v = Saturate(body, p.drive) * DrumEnvelope(t, p.decay) +
               p.click * click * DrumEnvelope(t, 0.004);
    v *= velocity;
    WriteFrame(out, first + k, v * pl, v * pr);
  }
}

void RenderSnare(const Score& s, const Instrument& ins, const NoteEvent& e, StereoBuffer& out) {
  const InstrumentParams& p = ins.params;
  const double sr = s.sampleRate;
  SynthRandom rnd;
  SynthRandomSeed(rnd, e.seed);
  double velocity = HumanVelocity(p, e, rnd);
  double tone = p.tone > 0 ? p.tone : 190.0;
  double pl, pr;
  PanGains(p.pan, pl, pr);
  // The wires' rattle: noise between about 1.8 and 9 kHz; wider, a roll turns into hiss.
  SvfFilter hp, lp;
  SvfSetup(hp, 1800.0, 0.1, sr);
  SvfSetup(lp, 9000.0, 0.0, sr);
  // VoiceSeconds repeats this 0.07; the two must change together.
  double bodyDecay = 0.07;
  double seconds = std::max(DrumSeconds(p.decay), DrumSeconds(bodyDecay));
  size_t first = static_cast<size_t>(std::llround(e.start * sr));
  size_t frames = static_cast<size_t>(seconds * sr) + 1;
  for (size_t k = 0; k < frames; ++k) {
    double t = k / sr;
    double drop = 1.0 + 0.5 * std::exp(-t / 0.01);  // the skin's quick pitch drop
    // The drop scales the phase, so the pitch starts at 1.5 times tone, 285 Hz from the default
    // 190, and settles to it.
    double body = 0.7 * std::sin(2.0 * SynthPi * tone * drop * t) +
                  0.3 * std::sin(2.0 * SynthPi * tone * 1.47 * drop * t);
    double rattle = SvfStep(lp, SvfStep(hp, SynthRandomNoise(rnd)).high).low;
    double v = (1.0 - p.noise) * body * DrumEnvelope(t, bodyDecay) +
               p.noise * rattle * DrumEnvelope(t, p.decay);
    // Unlike the kick, the drive acts on the enveloped mix, so the hit grows cleaner as it decays.
    v = Saturate(v, p.drive) * velocity;
    WriteFrame(out, first + k, v * pl, v * pr);
  }
}

void RenderClap(const Score& s, const Instrument& ins, const NoteEvent& e, StereoBuffer& out) {
  const InstrumentParams& p = ins.params;
  const double sr = s.sampleRate;
  SynthRandom rnd;
  SynthRandomSeed(rnd, e.seed);
  double velocity = HumanVelocity(p, e, rnd);
  double tone = p.tone > 0 ? p.tone : 1200.0;
  double pl, pr;
  PanGains(p.pan, pl, pr);
  SvfFilter band;
  SvfSetup(band, tone, p.q, sr);
  // Three quick slaps, then the room's tail: the sound of several hands not quite together.
  const double slaps[3] = {0.0, 0.011, 0.023};
  const double tailStart = 0.031;
  double seconds = tailStart + DrumSeconds(p.decay);
  size_t first = static_cast<size_t>(std::llround(e.start * sr));
  size_t frames = static_cast<size_t>(seconds * sr) + 1;
  for (size_t k = 0; k < frames; ++k) {
    double t = k / sr;
    double env = 0;
    // The slaps overlap and sum: when the second starts at 11 ms, the first has fallen to about
    // 0.11.
    for (double at : slaps) env += DrumEnvelope(t - at, 0.0045);
    env += 0.8 * DrumEnvelope(t - tailStart, p.decay);
    double v = SvfStep(band, SynthRandomNoise(rnd)).band * band.k * 1.6;
    v = Saturate(v * env, p.drive) * velocity;
    WriteFrame(out, first + k, v * pl, v * pr);
  }
}

void RenderHat(const Score& s, const Instrument& ins, const NoteEvent& e, StereoBuffer& out) {
  const InstrumentParams& p = ins.params;
  const double sr = s.sampleRate;
  SynthRandom rnd;
  SynthRandomSeed(rnd, e.seed);
  double velocity = HumanVelocity(p, e, rnd);
  double tone = p.tone > 0 ? p.tone : 9000.0;
  double pl, pr;
  PanGains(p.pan, pl, pr);
  // Six square waves at inharmonic ratios give the metallic shimmer; noise gives the air.
  static const double kMetal[6] = {1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
  Oscillator metal[6];
  for (int i = 0; i < 6; ++i) metal[i] = Oscillator{Wave::Square, SynthRandomUnit(rnd)};
  // Puts the squares far below the band: a tone of 9000 gives a base of 409 Hz and a highest
  // square near 1090, so the band picks out their upper harmonics.
  double metalBase = tone / 22.0;
  SvfFilter band, high;
  SvfSetup(band, tone, p.q, sr);
  SvfSetup(high, tone * 0.7, 0.0, sr);
  size_t first = static_cast<size_t>(std::llround(e.start * sr));
  size_t frames = static_cast<size_t>(VoiceSeconds(ins, e) * sr) + 1;
  for (size_t k = 0; k < frames; ++k) {
    double t = k / sr;
    double m = 0;
    for (int i = 0; i < 6; ++i) m += OscillatorStep(metal[i], metalBase * kMetal[i], sr, rnd);
    double src = p.noise * SynthRandomNoise(rnd) + (1.0 - p.noise) * m / 6.0;
    double b = SvfStep(band, src).band * band.k;
    double v = SvfStep(high, b).high + p.ring * std::sin(2.0 * SynthPi * tone * t);
    v *= DrumEnvelope(t, p.decay) * velocity;
    WriteFrame(out, first + k, v * pl, v * pr);
  }
}

}  // namespace

// Old samples are discarded, and both sides get the same length, as WriteFrame's single check
// requires.
void StereoBufferResize(StereoBuffer& b, size_t frames) {
  b.left.assign(frames, 0.0f);
  b.right.assign(frames, 0.0f);
}

// Only a synth voice depends on how long the note is held; drum hits last as long as their decays.
double VoiceSeconds(const Instrument& ins, const NoteEvent& e) {
  const InstrumentParams& p = ins.params;
  switch (ins.kind) {
    case InstrumentKind::Synth:
      return EnvelopeEnd(Envelope{p.attack, p.decay, p.sustain, p.release}, e.length);
    case InstrumentKind::Kick:
    case InstrumentKind::Hat: return DrumSeconds(p.decay);
    case InstrumentKind::Snare: return std::max(DrumSeconds(p.decay), DrumSeconds(0.07));
    case InstrumentKind::Clap: return 0.031 + DrumSeconds(p.decay);
  }
  return 0;
}

// e.instrument must index an existing instrument. The reverb, delay, duck and highpass settings
// are not applied here.
void VoiceRender(const Score& s, const NoteEvent& e, StereoBuffer& track) {
  const Instrument& ins = s.instruments[e.instrument];
  switch (ins.kind) {
    case InstrumentKind::Synth: RenderSynth(s, ins, e, track); break;
    case InstrumentKind::Kick: RenderKick(s, ins, e, track); break;
    case InstrumentKind::Snare: RenderSnare(s, ins, e, track); break;
    case InstrumentKind::Clap: RenderClap(s, ins, e, track); break;
    case InstrumentKind::Hat: RenderHat(s, ins, e, track); break;
  }
}
