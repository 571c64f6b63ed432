// mix.h — renders a whole score: every instrument's track, the sends, the master chain.
#pragma once
#include "tools/synth/score.h"
#include "tools/synth/voices.h"

#include <string>
#include <vector>

struct TrackLevel {
  std::string name;
  double peak = 0, rms = 0;  // linear, of the track before the master chain
};

struct MixReport {
  std::vector<TrackLevel> tracks;
  double peakBeforeLimiter = 0;  // linear, after the master drive
  double limiterDb = 0;          // deepest gain reduction, dB (negative or 0)
  double finalPeak = 0;          // linear
};

// The finished stereo mix, exactly Score::lengthMs long, peaking at the score's master peak,
// faded in over its first 5 ms and out over its last master.fadeout seconds to exactly 0.
StereoBuffer MixRender(const Score& s, MixReport* report);
