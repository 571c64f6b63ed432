// The coder mode's keys as plain logic: key, state before, state after, and the seek asked for.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "shell/dev_keys.h"

namespace {
// Checks the key, loop and frame-step rules as plain functions, with no window or running clock. A
// test builds a DevState and a DevView, calls DevHandleKey, DevLoopSeek or DevFrameStep, and
// compares the returned flag, the seek target and, for keys, the state left behind. This helper
// and the two after it change only the fields they are about, so a row's other fields stay at
// their defaults.
DevState Looping(int32_t first, int32_t last) {
  DevState state;
  state.looping = true;
  state.loopFirst = first;
  state.loopLast = last;
  return state;
}

DevState Paused() {
  DevState state;
  state.paused = true;
  return state;
}

DevState HudHidden() {
  DevState state;
  state.hudShown = false;
  return state;
}

// The loop bounds count only while looping, so a loop that has ended may leave its old bounds
// behind and still equal a fresh state.
bool Same(const DevState& a, const DevState& b) {
  return a.paused == b.paused && a.hudShown == b.hudShown && a.looping == b.looping &&
         (!a.looping || (a.loopFirst == b.loopFirst && a.loopLast == b.loopLast));
}
}  // namespace

TEST(DevKeys, EachKeyChangesTheStateAndAsksForItsSeek) {
  // Scenes start at 0, 1000, 5000 and 9000; the show's last clock is 9900. The scene playing
  // at 6200 runs from 5000 to 8999.
  const DevView at6200 = {6200, 5000, 8999, {0, 1000, 5000, 9000}, 9900};
  const DevView at9500 = {9500, 9000, 9900, {0, 1000, 5000, 9000}, 9900};
  const DevView at300 = {300, 0, 999, {0, 1000, 5000, 9000}, 9900};
  // Clock 300 lies before the only scene start, 1000, and the range of -1 to -1 says that no scene
  // is playing.
  const DevView nothing = {300, -1, -1, {1000}, 9900};
  // Clock 0 is a real seek target, as Home shows, so the mark for no seek has to be negative.
  constexpr int None = -1;
  struct Row {
    const char* what;
    int key;
    DevView view;
    DevState before, after;
    int32_t seek;
  };
  // Right and Left move by 1000 ms and are held within the show: 6200 becomes 7200, but 9500 stops
  // at 9900 and 300 stops at 0. Page Up from 6200 goes to 1000, the scene before, and not to 5000,
  // the start of the scene playing. A loop over 5000 to 8999 survives a seek to 7200 and ends on
  // one to 9000.
  const Row rows[] = {
      {"Space pauses", PlatformKeySpace, at6200, {}, Paused(), None},
      {"Space resumes", PlatformKeySpace, at6200, Paused(), {}, None},
      {"H hides", 'h', at6200, {}, HudHidden(), None},
      {"H shows", 'h', at6200, HudHidden(), {}, None},
      {"Right", PlatformKeyRight, at6200, {}, {}, 7200},
      {"Right stops at the last clock", PlatformKeyRight, at9500, {}, {}, 9900},
      {"Left", PlatformKeyLeft, at6200, {}, {}, 5200},
      {"Left stops at 0", PlatformKeyLeft, at300, {}, {}, 0},
      {"Page Down", PlatformKeyPageDown, at6200, {}, {}, 9000},
      {"Page Down in the last scene", PlatformKeyPageDown, at9500, {}, {}, None},
      {"Page Up goes to the scene before", PlatformKeyPageUp, at6200, {}, {}, 1000},
      {"Page Up in the first scene", PlatformKeyPageUp, at300, {}, {}, 0},
      {"Home", PlatformKeyHome, at6200, {}, {}, 0},
      {"a seek keeps the pause", PlatformKeyRight, at6200, Paused(), Paused(), 7200},
      {"L loops the scene playing", 'l', at6200, {}, Looping(5000, 8999), None},
      {"L again ends the loop", 'l', at6200, Looping(5000, 8999), {}, None},
      {"L where nothing plays", 'l', nothing, {}, {}, None},
      {"a seek inside the loop keeps it", PlatformKeyRight, at6200, Looping(5000, 8999),
       Looping(5000, 8999), 7200},
      {"a seek out of the loop ends it", PlatformKeyPageDown, at6200, Looping(5000, 8999), {},
       9000},
      {"other keys do nothing", 'x', at6200, Paused(), Paused(), None},
  };
  for (const Row& row : rows) {
    DevState state = row.before;
    // This start value matches no row, so a handler that reports a seek without writing its target
    // fails the check below.
    int32_t target = -12345;
    bool seek = DevHandleKey(row.key, row.view, &state, &target);
    EXPECT_EQ(seek, row.seek != None) << row.what;
    if (seek) {
      EXPECT_EQ(target, row.seek) << row.what;
    }
    EXPECT_TRUE(Same(state, row.after)) << row.what;
  }
}

// The loop's last clock still belongs to the loop: 8999 plays on, and 9000 is the first clock that
// goes back to 5000. How far past the end the clock has run makes no difference.
TEST(DevKeys, ALoopingShowGoesBackToTheSceneStartOncePastItsEnd) {
  struct Row { DevState state; int32_t clock; bool seek; };
  const Row rows[] = {
      {Looping(5000, 8999), 8999, false},
      {Looping(5000, 8999), 9000, true},
      {Looping(5000, 8999), 12000, true},
      {DevState{}, 12000, false},
  };
  for (const Row& row : rows) {
    int32_t target = -1;
    EXPECT_EQ(DevLoopSeek(row.state, row.clock, &target), row.seek) << row.clock;
    if (row.seek) {
      EXPECT_EQ(target, 5000);
    }
  }
}

TEST(DevKeys, FrameStepsMoveOneSixtiethOfASecondWhilePaused) {
  struct Row {
    const char* what;
    int key;
    int32_t clock;
    bool paused;
    int32_t seek;  // -1: no step
  };
  // Frame n starts at n * 1000 / 60 in whole milliseconds. From 1005, between frames 60 and 61, a
  // step back lands on 1000 and a step forward on 1016. From 9895 the next frame is 594, at 9900,
  // which is also the last clock, so a further step is refused.
  const Row rows[] = {
      {"forward from a frame", '.', 1000, true, 1016},   // frame 60 is 1000 ms, 61 is 1016
      {"forward between frames", '.', 1005, true, 1016},
      {"back from a frame", ',', 1016, true, 1000},
      {"back between frames", ',', 1005, true, 1000},
      {"back from 0", ',', 0, true, -1},
      {"forward stops at the last clock", '.', 9895, true, 9900},
      {"forward at the last clock", '.', 9900, true, -1},
      {"not while playing", '.', 1000, false, -1},
      {"other keys", 'x', 1000, true, -1},
  };
  for (const Row& row : rows) {
    // With no scene range and no scene starts in the view, a step has only the clock and the last
    // clock to work from.
    DevView view = {row.clock, -1, -1, {}, 9900};
    DevState state;
    state.paused = row.paused;
    int32_t target = -1;
    bool step = DevFrameStep(row.key, view, state, &target);
    EXPECT_EQ(step, row.seek >= 0) << row.what;
    if (step) {
      EXPECT_EQ(target, row.seek) << row.what;
    }
  }
}
