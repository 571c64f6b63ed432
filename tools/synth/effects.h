// effects.h — what happens after the voices: the shared reverb and delay, the track filters,
// the kick's pump, and the master limiter.
#pragma once
#include <vector>

#include "tools/synth/score.h"
#include "tools/synth/voices.h"

// Adds the reverb of in (a send bus) to out. A Schroeder-Moorer network: eight damped combs
// and four all-passes per side, the right side's delays a little longer for width.
void ReverbAdd(const ReverbSettings& r, int sampleRate, const StereoBuffer& in, StereoBuffer& out);

// Adds a ping-pong echo of in to out: the first repeat on the left, the next on the right, each
// darker than the one before (a low-pass in the feedback path).
void DelayAdd(const DelaySettings& d, double delaySeconds, int sampleRate, const StereoBuffer& in,
              StereoBuffer& out);

// Two-pole high-pass over a whole track; hz <= 0 leaves it alone.
void TrackHighpass(StereoBuffer& b, double hz, int sampleRate);

// The pump: 0 between hits, rising to 1 within 5 ms of each hit and easing back to 0 over
// release seconds. A track ducked by depth d is multiplied by 1 - d * curve.
std::vector<float> DuckCurve(const std::vector<double>& hits, double release, int sampleRate,
                             size_t frames);

// Lowers the gain wherever a sample would pass ceiling (linear), looking ahead so the gain is
// already down when the peak arrives, and recovering smoothly after. Returns the deepest
// reduction in dB (0 when nothing was touched). Afterwards no sample exceeds ceiling.
double LimiterApply(StereoBuffer& b, double ceiling, int sampleRate);

double StereoPeak(const StereoBuffer& b);
