// The frame loop's end test and what one pass does with the window's events.
#include <gtest/gtest.h>

#include <climits>

#include "engine/window.h"
#include "shell/frame.h"

TEST(FrameLoop, EndsOneHundredMillisecondsBeforeTheMusicEnds) {
  struct Row { bool running; int32_t endTime, clock; bool another; };
  const Row rows[] = {
      {true, 1000, 900, true},  {true, 1000, 901, false}, {true, 1000, -5000, true},
      {false, 1000, 0, false},  {true, 0, -100, true},    {true, 0, -99, false},
      {true, INT32_MIN, INT32_MIN, false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ContinuePlaying(row.running, row.endTime, row.clock), row.another)
        << row.endTime << " at " << row.clock;
}

namespace {
int presented = 0;
void CountPresent() { ++presented; }
}  // namespace

TEST(FrameLoop, EscapeEndsPlaybackAfterTheFrameInProgressIsPresented) {
  PlatformUseOffscreen();
  ASSERT_TRUE(CreateGLWindow("Copper Lantern", 320, 240, 32, false));
  FrameFinishedHook = CountPresent;
  PlatformEvent event;
  while (PlatformTakeEvent(&event)) {}

  // One event per pass: the window system may queue its own events ahead of a key.
  PlatformPushEvent({PlatformEventKind::KeyDown, 'x'});
  PlatformPushEvent({PlatformEventKind::KeyDown, PlatformKeyEscape});
  int passes = 0;
  while (Running && passes < 50) {
    int before = presented;
    RunFramePass();
    ++passes;
    EXPECT_EQ(presented, before + 1) << "every pass presents its frame, the last one too";
  }
  EXPECT_FALSE(Running);
  EXPECT_GE(passes, 2) << "the other key ahead of Escape must not end playback";
  EXPECT_FALSE(ContinuePlaying(Running, 100000, DemoClock));

  FrameFinishedHook = nullptr;
  DestroyGLWindow();
}

TEST(FrameLoop, AMovingMouseOrAHeldKeyDoesNotHoldUpEscape) {
  PlatformUseOffscreen();
  ASSERT_TRUE(CreateGLWindow("Copper Lantern", 320, 240, 32, false));
  // Each of these would take a pass of its own: 600 passes of a busy scene are minutes.
  const PlatformEvent floods[] = {{PlatformEventKind::Motion, 0},
                                  {PlatformEventKind::KeyDown, 'x', true}};
  for (const PlatformEvent& flood : floods) {
    PlatformEvent event;
    while (PlatformTakeEvent(&event)) {}
    Running = true;
    for (int i = 0; i < 600; ++i) PlatformPushEvent(flood);
    PlatformPushEvent({PlatformEventKind::KeyDown, PlatformKeyEscape});
    int passes = 0;
    while (Running && passes < 600) {
      RunFramePass();
      ++passes;
    }
    EXPECT_FALSE(Running) << "kind " << int(flood.kind);
    EXPECT_LE(passes, 2) << "kind " << int(flood.kind);
  }
  DestroyGLWindow();
}
