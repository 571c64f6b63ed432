// music.h — the music stream, the demo clock taken from it, and the spectrum.
#pragma once
#include <cstdint>

#include "engine/frame_state.h"

// Opens MusicFile at MusicOffset and starts playing it, on the sound device when Enabled,
// otherwise on the silent output that keeps the same clock. A MusicEndTime of 0 becomes the
// stream's length. Failures are fatal under "FMOD" with the sound layer's text for them (and
// the same text on standard error).
void StartMusic(bool enabled);
// Switches spectrum analysis on for the stream that is playing (without one it does nothing).
void EnableSpectrum();
// The play position in milliseconds: 0 without a stream, otherwise growing with real time,
// smoothly and never falling. It keeps counting when the music loops at its end. A stream that
// cannot be read on from a point fails there as at the start ("Error loading file") once the
// position reaches that point; here, or in ReadSpectrum where the virtual output decodes.
int32_t ReadDemoClock();
// 512 magnitudes of the last 1024 frames heard at the position ReadDemoClock last returned
// (so a frame's spectrum belongs to its DemoClock). All zero without a stream or analysis.
void ReadSpectrum(float* dest);
void StopMusic();
// StopMusic for the end of the process: nothing more is heard or decoded, but the sound device
// is left for the exit to close, which spares the wait for its last two buffers to drain
// (46 ms) that a close makes. No music can start after it.
void StopMusicAtExit();

// Offline rendering: StartMusicVirtual opens the stream like StartMusic, with the same errors
// and the same MusicEndTime, but plays it nowhere and follows no clock: the position is what
// SetVirtualMusicPosition last set (0 at the start), ReadDemoClock returns it and ReadSpectrum
// gives exactly what a live output shows at that DemoClock. StopMusic ends it.
void StartMusicVirtual();
void SetVirtualMusicPosition(int32_t ms);

// A show with an end time but no stream (an "@music" line without a file name) still has to
// reach its end: the clock runs alone from 0, in real time as on the silent output, or as the
// virtual clock offline. Nothing is heard and the spectrum stays zero. StopMusic ends it.
void StartMusicClock(bool virtualClock);
// Moves the clock and the stream to Ms (a start position or a seek). Without a clock running
// it does nothing.
void SeekMusic(int32_t ms);
// Holds the clock and silences the music while Paused; resuming plays on from the same place.
void PauseMusic(bool paused);

// Milliseconds of one pass through the open stream (before it loops); 0 without a stream.
int32_t MusicStreamLength();
// The coder mode's reload of the soundtrack: MusicFile is opened again at MusicOffset on the
// output playing now and continues at Ms, held when Paused, with the spectrum as it was.
// Returns a MusicError code; on a failure the stream that was playing plays on untouched.
int ReopenMusic(int32_t ms, bool paused);
