// music_clock.h — the play position as a smooth, never-falling frame count.
//
// The position runs on the steady clock at MusicRate frames per second from an anchor. The
// silent output anchors once and runs free. The sound device reports, at each of its callbacks,
// which frame it is starting to play; rather than jumping to that (callbacks come a whole
// buffer apart and with jitter), the clock takes an eighth of the difference per callback, and
// never more than half a millisecond, so it follows the device's pace without visible steps.
// Only a difference beyond ClockResyncFrames (the device stalled or skipped) moves the anchor
// at once. Readings never fall: when a correction
// puts the raw position below the last reading, the clock holds until it catches up.
//
// Pure arithmetic on times handed in: the owner reads the steady clock and guards the record.
#pragma once
#include <cstdint>

constexpr int64_t ClockResyncFrames = 4410;  // 100 ms
constexpr int64_t ClockSlewDivisor = 8;
constexpr int64_t ClockMaxSlewFrames = 22;   // 0.5 ms per callback

struct MusicClock {
  bool anchored = false;   // no anchor yet: the position is 0
  int64_t baseFrame = 0;   // the position at baseMicros
  int64_t baseMicros = 0;
  int64_t lastFrame = 0;   // the latest reading; none below it follows
};

// Anchors the clock at Frame now (the silent output: frame 0 at the start).
void MusicClockAnchor(MusicClock* clock, int64_t frame, int64_t nowMicros);
// The device is starting to play DeviceFrame at NowMicros. The first report anchors.
void MusicClockCorrect(MusicClock* clock, int64_t deviceFrame, int64_t nowMicros);
// The position at NowMicros: at least 0 and at least the previous reading.
int64_t MusicClockRead(MusicClock* clock, int64_t nowMicros);
