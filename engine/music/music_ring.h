// music_ring.h — the decoded frames around the play position.
//
// Frames are addressed by their number since the stream started (loops included), so every
// reader asks for "frames N to N+count" and never for an index into the buffer. The ring keeps
// the newest `capacity` frames written; anything older, not yet written or before frame 0
// reads as silence. Not thread-safe by itself: its owner guards it.
#pragma once
#include <cstdint>
#include <vector>

struct MusicRing {
  std::vector<float> samples;  // capacity stereo frames
  int64_t capacity = 0;        // frames
  int64_t written = 0;         // frames start .. written-1 have been written
  int64_t start = 0;           // the first frame written since the last reset
};

void MusicRingCreate(MusicRing* ring, int64_t capacityFrames);
// Appends Count stereo frames as frames written .. written+Count-1.
void MusicRingWrite(MusicRing* ring, const float* frames, int64_t count);
// Copies frames First .. First+Count-1 into Dest; frames the ring does not hold are zero.
void MusicRingCopy(const MusicRing* ring, int64_t first, int64_t count, float* dest);
// The oldest frame still held.
int64_t MusicRingOldest(const MusicRing* ring);
// Forgets every frame: the next write is frame 0 again.
void MusicRingReset(MusicRing* ring);
// Forgets every frame and continues the numbering at Frame (a seek): the next write is Frame,
// and everything before it reads as silence.
void MusicRingResetAt(MusicRing* ring, int64_t frame);
void MusicRingFree(MusicRing* ring);
