// voices.h — renders single notes and drum hits into an instrument's track.
#pragma once
#include <vector>

#include "tools/synth/score.h"

struct StereoBuffer {
  std::vector<float> left, right;
};
void StereoBufferResize(StereoBuffer& b, size_t frames);

// Adds one note of the score's instrument e.instrument to track, starting at e.start. Samples
// past the end of the track are dropped. The voice starts and ends at exactly zero.
void VoiceRender(const Score& s, const NoteEvent& e, StereoBuffer& track);

// Seconds from note-on until the voice has fallen silent for good.
double VoiceSeconds(const Instrument& ins, const NoteEvent& e);
