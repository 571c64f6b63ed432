// The clock must follow the device's pace without ever stepping back and without the
// buffer-sized jumps that raw callback positions would give. Each row simulates a device whose
// callbacks arrive on a different schedule; the clock is read every millisecond.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "engine/music/music_clock.h"
#include "engine/music/music_source.h"

namespace {
constexpr int64_t Buffer = 1024;
constexpr int64_t Second = 1000000;

// When the device starts playing buffer N (its callback for buffer N+1), in microseconds.
using Schedule = std::function<int64_t(int64_t n)>;

int64_t Steady(int64_t n, double rate) { return int64_t(double(n * Buffer) * Second / rate); }
}  // namespace

TEST(MusicClock, FollowsTheDeviceSmoothlyAndNeverFalls) {
  struct Row {
    const char* name;
    Schedule callbackAt;
    double playRate;          // frames per second the device really plays
    int64_t settledAfter;     // microseconds; tracking is checked from here on
    int64_t stallFrom, stallTo;  // no tracking check in between (the device stood still)
  };
  const Row rows[] = {
      {"on time", [](int64_t n) { return Steady(n, MusicRate); }, MusicRate, 0, 0, 0},
      {"up to 4 ms late",
       [](int64_t n) { return Steady(n, MusicRate) + n * 7919 % 9 * 500; }, MusicRate, 0, 0, 0},
      {"in pairs", [](int64_t n) { return Steady(n - n % 2, MusicRate); }, MusicRate, 0, 0, 0},
      {"device 1% slow", [](int64_t n) { return Steady(n, MusicRate * 0.99); },
       MusicRate * 0.99, Second / 2, 0, 0},
      // Buffers 40.. start 300 ms late: the device stood still and then goes on.
      {"stalls for 300 ms",
       [](int64_t n) { return Steady(n, MusicRate) + (n >= 40 ? 300000 : 0); }, MusicRate, 0,
       Steady(40, MusicRate) - 2000, Steady(40, MusicRate) + 300000 + Second / 2},
  };
  for (const Row& row : rows) {
    MusicClock clock;
    int64_t next = 0;  // the next buffer whose start is reported
    int64_t last = 0;
    for (int64_t t = 0; t < 4 * Second; t += 1000) {
      while (row.callbackAt(next) <= t) {
        MusicClockCorrect(&clock, next * Buffer, row.callbackAt(next));
        ++next;
      }
      int64_t frame = MusicClockRead(&clock, t);
      ASSERT_GE(frame, last) << row.name << " at " << t << " us";
      // A millisecond is 44.1 frames; one correction may add its share on top.
      ASSERT_LE(frame - last, 45 + ClockMaxSlewFrames) << row.name << " at " << t << " us";
      last = frame;
      // Where the device really is: playing steadily, shifted by its stall.
      int64_t shifted = t >= row.stallTo ? t - (row.stallTo > 0 ? 300000 : 0) : t;
      int64_t truth = int64_t(double(shifted) * row.playRate / Second);
      bool checked = t >= row.settledAfter && !(t >= row.stallFrom && t < row.stallTo);
      if (checked) {
        EXPECT_NEAR(double(frame), double(truth), double(Buffer)) << row.name << " at " << t;
      }
    }
  }
}

TEST(MusicClock, ReadsZeroUntilAnchoredAndRunsFreeOnceAnchored) {
  MusicClock clock;
  EXPECT_EQ(MusicClockRead(&clock, 5 * Second), 0);
  MusicClockAnchor(&clock, 0, 5 * Second);
  EXPECT_EQ(MusicClockRead(&clock, 5 * Second + Second / 2), MusicRate / 2);
  EXPECT_EQ(MusicClockRead(&clock, 8 * Second), 3 * MusicRate);
}
