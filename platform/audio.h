// audio.h — the sound device, as the platform offers it to the music layer.
//
// One output device at a time, fed from a callback on the device's own thread. The music layer
// decides what to play; this file only knows how to get float frames to the speakers and how
// to read the steady clock that audio timing is measured against.
#pragma once
#include <cstdint>

// Called on the device's thread whenever it needs FrameCount interleaved float frames.
using PlatformAudioFill = void (*)(void* user, float* frames, int frameCount);

// Opens the default output device for Rate Hz and Channels interleaved float channels, asking
// for callbacks of BufferFrames frames; the device is converted to whatever the hardware takes,
// so these are always the formats the callback sees. Starts paused. False when no audio driver
// or device can be opened (nothing is left open then).
bool PlatformOpenAudio(int rate, int channels, int bufferFrames, PlatformAudioFill fill,
                       void* user);
// Frames per callback of the open device (0 when none is open).
int PlatformAudioBufferFrames();
// Lets the open device start calling its fill routine.
void PlatformStartAudio();
// Stops and closes the device; returns after the last callback has finished. Harmless when no
// device is open. Takes two device buffers or more: the device drains before it closes.
void PlatformCloseAudio();
// For the end of the process: no callback runs once this returns and the device plays silence,
// but it stays open for the process's exit to close, without waiting for it to drain.
// Harmless when no device is open.
void PlatformSilenceAudio();

// Microseconds on a steady clock that never jumps with the wall clock's settings.
int64_t PlatformAudioMicros();
