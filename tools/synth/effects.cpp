// effects.cpp — reverb, ping-pong delay, track high-pass, ducking curve and limiter.
#include "tools/synth/effects.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// Delay lengths in samples at 44.1 kHz, chosen mutually prime-ish so the echoes never line up
// into a pitched ring.
const int kCombLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int kAllpassLengths[4] = {556, 441, 341, 225};
// Added to every right-side delay before scaling to the sample rate: the first comb is 1116
// samples on the left and 1139 on the right.
const int kStereoSpread = 23;

// The delay is buf.size() samples, so buf must hold at least one before CombStep runs. store is
// the state of the low-pass inside the loop.
struct Comb {
  std::vector<float> buf;
  size_t pos = 0;
  float store = 0;
};
struct Allpass {
  std::vector<float> buf;
  size_t pos = 0;
};

// Reads the oldest sample before overwriting it, which makes the delay exactly one buffer length.
// A higher damp makes high frequencies die sooner, and feedback has to stay below 1 for the tail
// to decay.
float CombStep(Comb& c, float in, float feedback, float damp) {
  float out = c.buf[c.pos];
  c.store = out * (1.0f - damp) + c.store * damp;
  c.buf[c.pos] = in + c.store * feedback;
  if (++c.pos == c.buf.size()) c.pos = 0;
  return out;
}

// With the fixed 0.5, an impulse of 1 comes out as -1 at once, then 1, 0.5 and 0.25, one buffer
// length apart.
float AllpassStep(Allpass& a, float in) {
  float held = a.buf[a.pos];
  float out = held - in;
  a.buf[a.pos] = in + held * 0.5f;
  if (++a.pos == a.buf.size()) a.pos = 0;
  return out;
}

// x * gain as a float, never past the ceiling even where rounding to float would nudge it over.
float Limited(float x, double gain, double ceiling) {
  float v = static_cast<float>(x * gain);
  while (std::fabs(v) > ceiling) v = std::nextafter(v, 0.0f);
  return v;
}

}  // namespace

void ReverbAdd(const ReverbSettings& r, int sampleRate, const StereoBuffer& in, StereoBuffer& out) {
  double scale = sampleRate / 44100.0;
  Comb combs[2][8];
  Allpass passes[2][4];
  for (int side = 0; side < 2; ++side) {
    int extra = side * kStereoSpread;
    for (int i = 0; i < 8; ++i)
      combs[side][i].buf.assign(static_cast<size_t>((kCombLengths[i] + extra) * scale), 0.0f);
    for (int i = 0; i < 4; ++i)
      passes[side][i].buf.assign(static_cast<size_t>((kAllpassLengths[i] + extra) * scale), 0.0f);
  }
  // A size of 0..1 gives 0.7..0.98, below 1, so the combs always ring out.
  float feedback = static_cast<float>(0.7 + 0.28 * r.size);
  float damp = static_cast<float>(0.4 * r.damp);
  // Width 1 gives wet1 = 3 * level and wet2 = 0, keeping the sides apart; width 0 gives both 1.5 *
  // level, so left and right receive the same signal.
  float wet1 = static_cast<float>(r.level * 3.0 * (r.width / 2.0 + 0.5));
  float wet2 = static_cast<float>(r.level * 3.0 * ((1.0 - r.width) / 2.0));
  size_t predelay = static_cast<size_t>(r.predelay * sampleRate);
  SvfFilter lowcut;
  SvfSetup(lowcut, std::max(r.lowcut, 10.0), 0.0, sampleRate);
  size_t frames = in.left.size();
  for (size_t i = 0; i < frames; ++i) {
    float x = 0;
    // The index is unsigned, so reading before the predelay has passed would wrap around.
    if (i >= predelay) {
      double mono = (in.left[i - predelay] + in.right[i - predelay]) * 0.5;
      x = static_cast<float>((r.lowcut > 0 ? SvfStep(lowcut, mono).high : mono) * 0.015);
    }
    float side[2];
    for (int s = 0; s < 2; ++s) {
      float acc = 0;
      for (Comb& c : combs[s]) acc += CombStep(c, x, feedback, damp);
      for (Allpass& a : passes[s]) acc = AllpassStep(a, acc);
      side[s] = acc;
    }
    out.left[i] += side[0] * wet1 + side[1] * wet2;
    out.right[i] += side[1] * wet1 + side[0] * wet2;
  }
}

void DelayAdd(const DelaySettings& d, double delaySeconds, int sampleRate, const StereoBuffer& in,
              StereoBuffer& out) {
  // At least one sample, since the loop reads bufL[pos] even for a delay that rounds to 0.
  size_t length = std::max<size_t>(1, static_cast<size_t>(std::llround(delaySeconds * sampleRate)));
  std::vector<float> bufL(length, 0.0f), bufR(length, 0.0f);
  SvfFilter toneL, toneR;
  SvfSetup(toneL, d.damp, 0.0, sampleRate);
  SvfSetup(toneR, d.damp, 0.0, sampleRate);
  size_t pos = 0;
  for (size_t i = 0; i < in.left.size(); ++i) {
    float echoL = bufL[pos], echoR = bufR[pos];
    double mono = (in.left[i] + in.right[i]) * 0.5;
    // The input enters only the left line, and each line feeds the other. With feedback 0.5, low
    // frequencies repeat at 1 on the left, 0.5 on the right, then 0.25 on the left. Both echoes
    // are read before this write, so the delay is exactly length samples.
    bufL[pos] = static_cast<float>(mono + d.feedback * SvfStep(toneR, echoR).low);
    bufR[pos] = static_cast<float>(d.feedback * SvfStep(toneL, echoL).low);
    if (++pos == length) pos = 0;
    out.left[i] += static_cast<float>(echoL * d.level);
    out.right[i] += static_cast<float>(echoR * d.level);
  }
}

void TrackHighpass(StereoBuffer& b, double hz, int sampleRate) {
  if (hz <= 0) return;
  SvfFilter l, r;
  SvfSetup(l, hz, 0.0, sampleRate);
  SvfSetup(r, hz, 0.0, sampleRate);
  for (size_t i = 0; i < b.left.size(); ++i) {
    b.left[i] = static_cast<float>(SvfStep(l, b.left[i]).high);
    b.right[i] = static_cast<float>(SvfStep(r, b.right[i]).high);
  }
}

std::vector<float> DuckCurve(const std::vector<double>& hits, double release, int sampleRate,
                             size_t frames) {
  std::vector<float> curve(frames, 0.0f);
  const double rise = 0.005;
  for (double h : hits) {
    size_t first = static_cast<size_t>(std::max(0.0, h * sampleRate));
    size_t count = static_cast<size_t>((rise + release) * sampleRate) + 1;
    for (size_t k = 0; k < count && first + k < frames; ++k) {
      // first is rounded down, so the first sample can lie just before the hit and give a negative
      // t.
      double t = static_cast<double>(first + k) / sampleRate - h;
      double v;
      if (t < 0) {
        v = 0;
      } else if (t < rise) {
        v = t / rise;
      } else {
        // Held at 1 because the last samples can pass the end of the release, where the cosine
        // would climb again.
        double x = std::min(1.0, (t - rise) / release);
        v = 0.5 * (1.0 + std::cos(SynthPi * x));  // eases back without a corner
      }
      // The larger value wins, so overlapping hits never exceed 1 and a new hit's rise doesn't cut
      // into the previous one's release.
      curve[first + k] = std::max(curve[first + k], static_cast<float>(v));
    }
  }
  return curve;
}

double LimiterApply(StereoBuffer& b, double ceiling, int sampleRate) {
  size_t n = b.left.size();
  if (n == 0) return 0;
  // 5 ms, or 220 samples at 44.1 kHz; at least 1, because look is a divisor and the window's size
  // below.
  size_t look = std::max<size_t>(1, static_cast<size_t>(0.005 * sampleRate));
  // Gain each sample needs on its own.
  std::vector<double> need(n);
  for (size_t i = 0; i < n; ++i) {
    // Both channels share one gain, taken from the louder, so limiting doesn't shift the stereo
    // image.
    double p = std::max(std::fabs(b.left[i]), std::fabs(b.right[i]));
    need[i] = p > ceiling ? ceiling / p : 1.0;
  }
  // Hold: the lowest need over the next look samples (monotonic queue of indices).
  std::vector<double> held(n);
  // From front to back the indices fall and the needs rise, so the front is the lowest need in
  // i..i + look. Needs of 1, 0.5, 1 with look 1 give holds of 0.5, 0.5, 1.
  std::deque<size_t> q;
  for (size_t i = n; i-- > 0;) {
    while (!q.empty() && need[q.back()] >= need[i]) q.pop_back();
    q.push_back(i);
    while (q.front() > i + look) q.pop_front();
    held[i] = need[q.front()];
  }
  // Release: rise back towards 1 at most as fast as a 80 ms one-pole, never above the hold.
  double coef = 1.0 - std::exp(-1.0 / (0.08 * sampleRate));
  double g = 1.0;
  for (size_t i = 0; i < n; ++i) {
    g = std::min(held[i], g + (1.0 - g) * coef);
    held[i] = g;
  }
  // Smooth the attack: a moving average over the look-ahead window. Every value averaged for
  // a peak's sample lies inside that peak's hold, so the average never exceeds its need.
  double sum = static_cast<double>(look), deepest = 1.0;
  std::vector<double> window(look, 1.0);
  for (size_t i = 0; i < n; ++i) {
    // The slot at i % look holds the value from look samples ago, which leaves the sum as the new
    // one enters. The window starts full of ones, matching the initial sum.
    sum += held[i] - window[i % look];
    window[i % look] = held[i];
    // Near the start the window still holds initial ones, so the average alone could be too high
    // for an early peak; need[i] caps it.
    double gain = std::min(sum / look, need[i]);
    deepest = std::min(deepest, gain);
    b.left[i] = Limited(b.left[i], gain, ceiling);
    b.right[i] = Limited(b.right[i], gain, ceiling);
  }
  return deepest < 1.0 ? GainToDb(deepest) : 0.0;
}

double StereoPeak(const StereoBuffer& b) {
  double p = 0;
  for (size_t i = 0; i < b.left.size(); ++i)
    p = std::max(p, static_cast<double>(std::max(std::fabs(b.left[i]), std::fabs(b.right[i]))));
  return p;
}
