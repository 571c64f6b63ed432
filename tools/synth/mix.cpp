// mix.cpp — tracks, sends and the master chain.
#include "tools/synth/mix.h"

#include <algorithm>
#include <cmath>

#include "tools/synth/effects.h"

namespace {

constexpr int kGainBlock = 64;  // samples between gain-sweep evaluations (linear in between)

// Sweep values are in dB. They are read at block edges, turned into linear gain there and
// interpolated between, which spares a sweep lookup and a power per sample.
void ApplyGainSweeps(const Score& s, int instrument, StereoBuffer& track) {
  bool swept = std::any_of(s.sweeps.begin(), s.sweeps.end(), [&](const Sweep& sw) {
    return sw.instrument == instrument && sw.param == SweepParam::Gain;
  });
  if (!swept) return;
  size_t n = track.left.size();
  double sr = s.sampleRate;
  double prev = DbToGain(ScoreSweepValue(s, instrument, SweepParam::Gain, 0.0, 0.0));
  for (size_t b = 0; b < n; b += kGainBlock) {
    double next = DbToGain(
        ScoreSweepValue(s, instrument, SweepParam::Gain, (b + kGainBlock) / sr, 0.0));
    for (size_t k = 0; k < kGainBlock && b + k < n; ++k) {
      // Each block starts from the gain the last one ended on, so there is no step between blocks.
      // Even an instant change from a set line becomes a ramp of 64 samples, about 1.5 ms at 44.1
      // kHz.
      double g = prev + (next - prev) * k / kGainBlock;
      track.left[b + k] = static_cast<float>(track.left[b + k] * g);
      track.right[b + k] = static_cast<float>(track.right[b + k] * g);
    }
    prev = next;
  }
}

// The loop runs over the length of to, so from must be at least as long. MixRender sizes all its
// buffers to the same frames.
void AddScaled(StereoBuffer& to, const StereoBuffer& from, double gain) {
  if (gain <= 0) return;
  for (size_t i = 0; i < to.left.size(); ++i) {
    to.left[i] += static_cast<float>(from.left[i] * gain);
    to.right[i] += static_cast<float>(from.right[i] * gain);
  }
}

void Scale(StereoBuffer& b, double gain) {
  for (size_t i = 0; i < b.left.size(); ++i) {
    b.left[i] = static_cast<float>(b.left[i] * gain);
    b.right[i] = static_cast<float>(b.right[i] * gain);
  }
}

// Half-cosine fades: no corner where the fade meets the music.
void FadeEnds(StereoBuffer& b, int sampleRate, double fadeIn, double fadeOut) {
  size_t n = b.left.size();
  // Capped at the buffer's length. A fade of 0 samples skips the loop, so the division by in never
  // sees 0.
  size_t in = std::min(n, static_cast<size_t>(fadeIn * sampleRate));
  for (size_t i = 0; i < in; ++i) {
    double g = 0.5 - 0.5 * std::cos(SynthPi * i / in);
    b.left[i] = static_cast<float>(b.left[i] * g);
    b.right[i] = static_cast<float>(b.right[i] * g);
  }
  size_t out = std::min(n, static_cast<size_t>(fadeOut * sampleRate));
  for (size_t k = 0; k < out; ++k) {
    size_t i = n - 1 - k;  // k samples before the end; the last sample is exactly 0
    double g = 0.5 - 0.5 * std::cos(SynthPi * k / out);
    b.left[i] = static_cast<float>(b.left[i] * g);
    b.right[i] = static_cast<float>(b.right[i] * g);
  }
}

}  // namespace

StereoBuffer MixRender(const Score& s, MixReport* report) {
  const int sr = s.sampleRate;
  size_t frames = static_cast<size_t>(std::llround(s.lengthMs / 1000.0 * sr));
  std::vector<NoteEvent> notes = ScoreNotes(s);

  // Collected before any track is rendered, because a ducked instrument may come earlier in the
  // score than the one that triggers it.
  std::vector<double> hits;
  for (const NoteEvent& e : notes)
    if (s.instruments[e.instrument].params.trigger > 0) hits.push_back(e.start);
  std::vector<float> duck = DuckCurve(hits, s.master.duckRelease, sr, frames);

  std::vector<TrackLevel> levels;
  StereoBuffer master, reverbBus, delayBus, track;
  StereoBufferResize(master, frames);
  StereoBufferResize(reverbBus, frames);
  StereoBufferResize(delayBus, frames);
  for (size_t i = 0; i < s.instruments.size(); ++i) {
    const InstrumentParams& p = s.instruments[i].params;
    StereoBufferResize(track, frames);
    for (const NoteEvent& e : notes)
      if (e.instrument == static_cast<int>(i)) VoiceRender(s, e, track);
    // High-pass, gain sweeps and ducking come before the levels are measured and the sends are
    // fed, so the reverb and delay receive the track already swept and pumped.
    TrackHighpass(track, p.highpass, sr);
    ApplyGainSweeps(s, static_cast<int>(i), track);
    if (p.duck > 0) {
      for (size_t k = 0; k < frames; ++k) {
        // With duck 0.8 the track drops to 0.2 where the curve is 1 and is back at 0.6 where it is
        // 0.5.
        float g = static_cast<float>(1.0 - p.duck * duck[k]);
        track.left[k] *= g;
        track.right[k] *= g;
      }
    }
    TrackLevel level;
    level.name = s.instruments[i].name;
    level.peak = StereoPeak(track);
    double sum = 0;
    for (size_t k = 0; k < frames; ++k)
      sum += 0.5 * (track.left[k] * track.left[k] + track.right[k] * track.right[k]);
    // The mean covers both channels; the floor of 1 avoids 0 / 0 for an empty mix.
    level.rms = std::sqrt(sum / std::max<size_t>(frames, 1));
    levels.push_back(level);
    AddScaled(master, track, 1.0);
    AddScaled(reverbBus, track, p.reverb);
    AddScaled(delayBus, track, p.delay);
  }
  // 0.75 beats of 500 ms give 0.375 s.
  double delaySeconds = s.delay.beats * s.beatMs / 1000.0;
  DelayAdd(s.delay, delaySeconds, sr, delayBus, master);
  ReverbAdd(s.reverb, sr, reverbBus, master);

  TrackHighpass(master, 20.0, sr);  // no DC or sub-audible rumble reaches the file
  // The mix is set so that its loudest peak lies `limit` dB over the ceiling: the limiter then
  // takes exactly that much off the hottest hits, whatever the tracks' own levels add up to.
  MixReport r;
  r.tracks = levels;
  // With peak at -1 dB and limit at 3 dB, the mix enters the limiter peaking at +2 dB and needs 3
  // dB of reduction at its loudest sample.
  double ceiling = DbToGain(s.master.peak);
  double rawPeak = StereoPeak(master);
  if (rawPeak > 0) Scale(master, ceiling * DbToGain(s.master.limit) / rawPeak);
  r.peakBeforeLimiter = StereoPeak(master);
  r.limiterDb = LimiterApply(master, ceiling, sr);
  double peak = StereoPeak(master);
  // The limiter can pull the loudest sample lower than it had to, so the peak is brought back to
  // the ceiling. A silent mix is skipped to avoid dividing by 0.
  if (peak > 0) Scale(master, ceiling / peak);
  // The fades come last and only lower samples, so they cannot undo the ceiling. finalPeak is
  // measured after them and reads lower if the loudest moment lies inside a fade.
  FadeEnds(master, sr, 0.005, s.master.fadeout);
  r.finalPeak = StereoPeak(master);
  if (report) *report = r;
  return master;
}
