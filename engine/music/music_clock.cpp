// music_clock.cpp — anchor, slew, monotonic reading.
#include "engine/music/music_clock.h"

#include <algorithm>

#include "engine/music/music_source.h"

namespace {
int64_t RawFrame(const MusicClock* clock, int64_t nowMicros) {
  // Multiplying before dividing keeps the part below a second: at 44100 frames a second, 10000
  // microseconds past the anchor add 441 frames.
  return clock->baseFrame + (nowMicros - clock->baseMicros) * MusicRate / 1000000;
}
}  // namespace

// Leaves lastFrame alone, so after anchoring at an earlier frame the readings hold;
// MusicPlayerSeek replaces the whole record to go back.
void MusicClockAnchor(MusicClock* clock, int64_t frame, int64_t nowMicros) {
  clock->anchored = true;
  clock->baseFrame = frame;
  clock->baseMicros = nowMicros;
}

void MusicClockCorrect(MusicClock* clock, int64_t deviceFrame, int64_t nowMicros) {
  if (!clock->anchored) {
    MusicClockAnchor(clock, deviceFrame, nowMicros);
    return;
  }
  // Positive when the device is ahead. An error of 80 moves the base by 10, 400 gives 50 and is
  // cut to 22, and 7 divides to 0.
  int64_t error = deviceFrame - RawFrame(clock, nowMicros);
  if (error > ClockResyncFrames || error < -ClockResyncFrames) {
    MusicClockAnchor(clock, deviceFrame, nowMicros);
    return;
  }
  // The anchor time stays: moving it would drop the fraction of a frame each time.
  clock->baseFrame += std::clamp(error / ClockSlewDivisor, -ClockMaxSlewFrames, ClockMaxSlewFrames);
}

int64_t MusicClockRead(MusicClock* clock, int64_t nowMicros) {
  if (clock->anchored) clock->lastFrame = std::max(clock->lastFrame, RawFrame(clock, nowMicros));
  return clock->lastFrame;
}
