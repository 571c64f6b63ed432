// music_ring.cpp — absolute frame numbers over a circular buffer.
#include "engine/music/music_ring.h"

#include <algorithm>
#include <cassert>

void MusicRingCreate(MusicRing* ring, int64_t capacityFrames) {
  assert(capacityFrames > 0 && "a ring holds at least one frame");
  ring->capacity = capacityFrames;
  ring->samples.assign(size_t(capacityFrames) * 2, 0.0f);
  ring->written = 0;
  ring->start = 0;
}

void MusicRingWrite(MusicRing* ring, const float* frames, int64_t count) {
  // Only the last `capacity` frames of a long write survive it.
  if (count > ring->capacity) {
    // The skipped frames still count in written, so the numbering holds: with capacity 4, writing
    // 6 frames from 0 drops 0 and 1, and 2 to 5 land in slots 2, 3, 0, 1.
    frames += 2 * (count - ring->capacity);
    ring->written += count - ring->capacity;
    count = ring->capacity;
  }
  while (count > 0) {
    int64_t at = ring->written % ring->capacity;
    int64_t run = std::min(count, ring->capacity - at);
    std::copy(frames, frames + 2 * run, ring->samples.begin() + 2 * at);
    frames += 2 * run;
    ring->written += run;
    count -= run;
  }
}

void MusicRingCopy(const MusicRing* ring, int64_t first, int64_t count, float* dest) {
  int64_t held = MusicRingOldest(ring);
  for (int64_t done = 0; done < count;) {
    int64_t frame = first + done;
    // Frames not held are zeroed one by one. Since held is at least 0, a negative frame stops here
    // and never reaches the modulo.
    if (frame < held || frame >= ring->written) {
      dest[2 * done] = dest[2 * done + 1] = 0.0f;
      ++done;
      continue;
    }
    int64_t at = frame % ring->capacity;
    int64_t run = std::min({count - done, ring->capacity - at, ring->written - frame});
    std::copy(ring->samples.begin() + 2 * at, ring->samples.begin() + 2 * (at + run),
              dest + 2 * done);
    done += run;
  }
}

int64_t MusicRingOldest(const MusicRing* ring) {
  // With 65536 slots and start 0, start wins until the ring is full; 70000 frames written leave
  // 4464 as the oldest.
  return std::max<int64_t>(ring->start, ring->written - ring->capacity);
}

void MusicRingReset(MusicRing* ring) { MusicRingResetAt(ring, 0); }

void MusicRingResetAt(MusicRing* ring, int64_t frame) {
  // The samples are not cleared; with written equal to start, no old frame counts as held.
  ring->start = std::max<int64_t>(0, frame);
  ring->written = ring->start;
}

// Capacity falls to 0, so a later copy finds nothing held and gives silence.
void MusicRingFree(MusicRing* ring) { *ring = MusicRing{}; }
