// frame_state.h — the values every scene reads during a frame.
#pragma once
#include <cstdint>

constexpr int SpectrumSize = 512;

// Written once per frame by the frame loop (from the music stream); scenes and the timeline
// dispatch only read them.
extern int32_t DemoClock;             // milliseconds
extern float Spectrum[SpectrumSize];  // magnitudes, bin k centred at k * 44100 / 1024 Hz
