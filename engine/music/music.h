// music.h — the music stream, the demo clock taken from it, and the spectrum.
#pragma once
#include <cstdint>

#include "engine/frame_state.h"

// Opens MusicFile at MusicOffset and starts playing it, on the sound device when Enabled,
// otherwise on the silent output that keeps the same clock. Failures are fatal under "FMOD".
void StartMusic(bool enabled);
void EnableSpectrum();
int32_t ReadDemoClock();         // play position in milliseconds; 0 without a stream
void ReadSpectrum(float* dest);  // 512 magnitudes; all zero without a stream
void StopMusic();
