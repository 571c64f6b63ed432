// The slot arrays are the schedule: what lands in which slot, what stays out of memory that is
// not a slot, and the order in which the dispatch calls the routines of a frame.
#include <climits>
#include <cstdint>

#include "engine/fatal_error.h"
#include "engine/frame_state.h"
#include "engine/timeline/timeline.h"
#include "test_support.h"

namespace {
struct TimelineTest : InTempDir {
  void TearDown() override {
    for (Timeline* timeline : Timelines) FreeTimeline(timeline);
    for (SceneModule* module : Modules) FreeSceneModule(module);
    Calls.clear();
    DemoClock = 0;
    InTempDir::TearDown();
  }
};

bool Inside(int64_t t, int64_t first, int64_t last) { return t >= first && t <= last; }

// What a slot of a fresh timeline holds: EmptySlot in the prepared span, null above it.
SceneProc Fresh(const Timeline& timeline, int32_t t) {
  return t <= timeline.Length ? EmptySlot : nullptr;
}
}  // namespace

TEST_F(TimelineTest, CreationPreparesSlotsZeroToLength) {
  for (int32_t length : {0, 1000, TimelineCapacity, -1, INT32_MIN}) {
    SCOPED_TRACE(length);
    Timeline* timeline = CreateTimeline("Main", length);
    EXPECT_EQ(timeline->Name, "Main");
    EXPECT_EQ(timeline->Length, length);
    EXPECT_EQ(timeline->CurrentScene, 0);
    int wrong = 0;
    for (int32_t t = 0; t <= TimelineCapacity; ++t) {
      SceneProc expected = Fresh(*timeline, t);
      wrong += timeline->StartSlots[t] != expected;
      wrong += timeline->RenderSlots[t] != expected;
      wrong += timeline->UpdateSlots[t] != expected;
    }
    EXPECT_EQ(wrong, 0);
    FreeTimeline(timeline);
  }
}

TEST_F(TimelineTest, LengthAboveCapacityIsFatal) {
  for (int32_t length : {TimelineCapacity + 1, INT32_MAX}) {
    EXPECT_EXIT(CreateTimeline("Main", length), ::testing::ExitedWithCode(FatalErrorExitCode), "");
    EXPECT_EQ(ReadFile("error.txt"), ErrorFileFor("Timeline is too big for buffer!"));
  }
}

TEST_F(TimelineTest, ScheduleWritesStartWindowAndRangeInsideTheArrays) {
  struct Row { int32_t length, start, end; };
  const Row rows[] = {
      {TimelineCapacity, 1000, 1050},       // start window reaches past End
      {TimelineCapacity, 1000, 5000},       // range reaches past the start window
      {TimelineCapacity, 1000, 999},        // End < Start: start slots only
      {TimelineCapacity, 1000, INT32_MIN},  // same, far apart
      {1000, 1500, 2000},                   // above the prepared span, still slots
      {TimelineCapacity, -50, 30},          // cut below 0
      {TimelineCapacity, 599950, 600050},   // cut above the last slot
      {TimelineCapacity, -300, -200},       // nothing inside
      {TimelineCapacity, INT32_MAX - 10, INT32_MAX},  // start + 100 must not wrap to negative
      {TimelineCapacity, INT32_MIN, INT32_MAX},       // whole array rendered, no start slot
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.length) + ": " + std::to_string(row.start) + ".." +
                 std::to_string(row.end));
    Timeline* timeline = CreateTimeline("Main", row.length);
    SceneModule* scene = CreateRecordingModule<1>("Scene1");
    ScheduleScene(timeline, scene, row.start, row.end);
    int wrongStart = 0, wrongRender = 0, wrongUpdate = 0;
    for (int32_t t = 0; t <= TimelineCapacity; ++t) {
      SceneProc fresh = Fresh(*timeline, t);
      bool inWindow = Inside(t, row.start, int64_t(row.start) + 100);
      bool inRange = Inside(t, row.start, row.end);
      wrongStart += timeline->StartSlots[t] != (inWindow ? scene->StartProc : fresh);
      wrongRender += timeline->RenderSlots[t] != (inRange ? scene->RenderProc : fresh);
      wrongUpdate += timeline->UpdateSlots[t] != (inRange ? scene->UpdateProc : fresh);
    }
    EXPECT_EQ(wrongStart, 0);
    EXPECT_EQ(wrongRender, 0);
    EXPECT_EQ(wrongUpdate, 0);
    // The fields around the arrays are where stray writes would land.
    EXPECT_EQ(timeline->Name, "Main");
    EXPECT_EQ(timeline->CurrentScene, 0);
    EXPECT_EQ(timeline->Length, row.length);
    FreeSceneModule(scene);
    FreeTimeline(timeline);
  }
}

TEST_F(TimelineTest, OverlappingScenesOverwriteSlotBySlotPerArray) {
  Timeline* timeline = Timelines[1] = CreateTimeline("Main", TimelineCapacity);
  SceneModule* a = Modules[1] = CreateRecordingModule<1>("A");
  SceneModule* b = Modules[2] = CreateRecordingModule<2>("B");
  ScheduleScene(timeline, a, 1000, 3000);
  ScheduleScene(timeline, b, 2050, 2500);
  struct Row { int32_t t; SceneProc start, render, update; };
  const Row rows[] = {
      {999, EmptySlot, EmptySlot, EmptySlot},
      {1000, a->StartProc, a->RenderProc, a->UpdateProc},
      {1101, EmptySlot, a->RenderProc, a->UpdateProc},
      {2049, EmptySlot, a->RenderProc, a->UpdateProc},
      {2050, b->StartProc, b->RenderProc, b->UpdateProc},
      {2150, b->StartProc, b->RenderProc, b->UpdateProc},
      {2151, EmptySlot, b->RenderProc, b->UpdateProc},
      {2501, EmptySlot, a->RenderProc, a->UpdateProc},
      {3000, EmptySlot, a->RenderProc, a->UpdateProc},
      {3001, EmptySlot, EmptySlot, EmptySlot},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.t);
    EXPECT_EQ(timeline->StartSlots[row.t], row.start);
    EXPECT_EQ(timeline->RenderSlots[row.t], row.render);
    EXPECT_EQ(timeline->UpdateSlots[row.t], row.update);
  }
  // A later start window inside an earlier one replaces only the start slots.
  ScheduleScene(timeline, b, 1050, 900);
  EXPECT_EQ(timeline->StartSlots[1049], a->StartProc);
  EXPECT_EQ(timeline->StartSlots[1050], b->StartProc);
  EXPECT_EQ(timeline->RenderSlots[1050], a->RenderProc);
}

TEST_F(TimelineTest, DispatchRunsEachTimelineStartThenRenderAndUpdatesAfterwards) {
  Timelines[1] = CreateTimeline("First", TimelineCapacity);
  Timelines[2] = CreateTimeline("Second", TimelineCapacity);
  Timelines[10] = CreateTimeline("Last", TimelineCapacity);
  Modules[1] = CreateRecordingModule<1>("One");
  Modules[2] = CreateRecordingModule<2>("Two");
  Modules[3] = CreateRecordingModule<3>("Three");
  ScheduleScene(Timelines[1], Modules[1], 900, 2000);
  ScheduleScene(Timelines[2], Modules[2], 1000, 1000);
  ScheduleScene(Timelines[10], Modules[3], 0, 1500);

  const DispatchRow rows[] = {
      {1000, {11, 12, 21, 22, 32}, {13, 23, 33}},
      {899, {32}, {33}},
      {1001, {12, 21, 32}, {13, 33}},
      {2000, {12}, {13}},
      {2001, {}, {}},
  };
  ExpectDispatch(rows);
}

TEST_F(TimelineTest, DispatchCallsNothingOutsideTheSlotsOrOnEmptySlots) {
  // Length 1000 leaves slots 1001 and up null; a scene placed there is still called.
  Timelines[1] = CreateTimeline("Main", 1000);
  Modules[1] = CreateRecordingModule<1>("Late");
  ScheduleScene(Timelines[1], Modules[1], 5000, 6000);
  const DispatchRow rows[] = {
      {-1, {}, {}},
      {INT32_MIN, {}, {}},
      {TimelineCapacity + 1, {}, {}},
      {INT32_MAX, {}, {}},
      {1001, {}, {}},
      {TimelineCapacity, {}, {}},
      {5000, {11, 12}, {13}},
  };
  ExpectDispatch(rows);
}

TEST_F(TimelineTest, AJumpedStartWindowStillRunsOnceBeforeTheFrame) {
  Timelines[1] = CreateTimeline("Main", TimelineCapacity);
  Timelines[2] = CreateTimeline("Second", TimelineCapacity);
  Modules[1] = CreateRecordingModule<1>("A");
  Modules[2] = CreateRecordingModule<2>("B");
  Modules[3] = CreateRecordingModule<3>("C");
  ScheduleScene(Timelines[1], Modules[1], 0, 999);
  ScheduleScene(Timelines[1], Modules[2], 1000, 1999);
  ScheduleScene(Timelines[2], Modules[3], 1050, 1999);
  struct Row {
    int32_t previous, clock;
    std::vector<int> frame;
  };
  const Row rows[] = {
      {990, 1005, {21, 22}},         // lands in B's window: the usual start
      {990, 1150, {21, 22, 31, 32}},     // jumps B's and C's windows: each starts, per timeline
      {1050, 1200, {22, 32}},            // the previous frame landed in both windows
      {1101, 1200, {22, 32}},            // both windows passed earlier
      {-1, 1200, {11, 21, 22, 31, 32}},  // a late first frame: every window before it runs
      {500, 990, {12}},                  // no window between
      {1200, 1005, {21, 22}},        // going back jumps nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.previous << " -> " << row.clock);
    ForgetDispatchHistory();
    if (row.previous >= 0) {
      DemoClock = row.previous;
      DispatchFrame();
    } else {
      DispatchSeek(0);  // nothing covers slot -1: the show starts before every window
    }
    Calls.clear();
    DemoClock = row.clock;
    DispatchFrame();
    EXPECT_EQ(Calls, row.frame);
  }
}

TEST_F(TimelineTest, SeekRunsTheCoveringScenesStartAndJumpsNothing) {
  Timelines[1] = CreateTimeline("Main", TimelineCapacity);
  Timelines[3] = CreateTimeline("Third", TimelineCapacity);
  Modules[1] = CreateRecordingModule<1>("A");
  Modules[2] = CreateRecordingModule<2>("B");
  ScheduleScene(Timelines[1], Modules[1], 0, 999);
  ScheduleScene(Timelines[1], Modules[2], 1000, 5000);
  ScheduleScene(Timelines[3], Modules[1], 4000, 4500);
  struct Row {
    int32_t seek;
    std::vector<int> seekCalls, frame;
  };
  const Row rows[] = {
      {3000, {21}, {22}},
      {4200, {21, 11}, {22, 12}},
      {1000, {21}, {21, 22}},  // a seek into the start window: the frame's own slot runs too
      {0, {11}, {11, 12}},
      {5001, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seek);
    ForgetDispatchHistory();
    DemoClock = 500;
    DispatchFrame();
    Calls.clear();
    DispatchSeek(row.seek);
    EXPECT_EQ(Calls, row.seekCalls);
    Calls.clear();
    DemoClock = row.seek;
    DispatchFrame();
    EXPECT_EQ(Calls, row.frame);
  }
}

TEST_F(TimelineTest, FreeingLeavesNoTableEntryBehind) {
  Timelines[4] = CreateTimeline("Main", 100);
  Modules[9] = CreateRecordingModule<1>("Scene");
  ScheduleScene(Timelines[4], Modules[9], 0, 100);
  FreeSceneModule(Modules[9]);
  EXPECT_EQ(Modules[9], nullptr);
  // The slots refer to code, not to the module, so the timeline still plays.
  DemoClock = 50;
  DispatchFrame();
  EXPECT_EQ(Calls, (std::vector<int>{11, 12}));
  FreeTimeline(Timelines[4]);
  EXPECT_EQ(Timelines[4], nullptr);
  Calls.clear();
  DispatchFrame();
  EXPECT_TRUE(Calls.empty());
}
