// timeline.h — slots of scene routines on a millisecond grid, and the per-frame dispatch.
#pragma once
#include <cstdint>
#include <string>

#include "engine/timeline/scene_module.h"

// The highest slot index: each array holds one slot per millisecond from 0 to 600000 inclusive
// (ten minutes). The lookup is a plain index, so the schedule costs memory, not frame time.
constexpr int32_t TimelineCapacity = 600000;
constexpr int32_t TimelineSlotCount = TimelineCapacity + 1;
// A start routine is placed on this many slots from a scene's first millisecond, so that a
// frame landing anywhere in the first 100 ms still runs the scene's set-up.
constexpr int32_t StartWindowSlots = 101;

// Made only by CreateTimeline and released only by FreeTimeline (about 14 MB: never put one on
// the stack). Slots above Length that no scene was scheduled on hold null. The slot arrays
// have no initialiser: CreateTimeline takes them from fresh zero pages, so the pages a
// production never schedules are neither written nor faulted in at start-up.
struct Timeline {
  std::string Name;
  SceneProc StartSlots[TimelineSlotCount];
  SceneProc RenderSlots[TimelineSlotCount];
  SceneProc UpdateSlots[TimelineSlotCount];
  // 0 at creation and never touched by the engine again: start routines keep the code of the
  // scene that ran its set-up here, so the set-up runs once however many frames hit the window.
  int32_t CurrentScene = 0;
  int32_t Length = 0;  // slots 0 to Length of all three arrays hold EmptySlot from creation
};

constexpr int TimelineCount = 10;

// Written by the production assembly at start-up (entries 1 to 10; entry 0 is never used); the
// script addresses timelines by index and the dispatch walks all ten entries.
extern Timeline* Timelines[TimelineCount + 1];

// The routine that does nothing; it fills the prepared span of a new timeline.
void EmptySlot();

// Fills slots 0 to length with EmptySlot (a negative length fills nothing). A length above
// TimelineCapacity is fatal: "vlmTimeline" / "Timeline is too big for buffer!".
Timeline* CreateTimeline(const std::string& name, int32_t length);
// Frees a timeline made by CreateTimeline (null is fine) and clears any Timelines entry that
// still points at it.
void FreeTimeline(Timeline* timeline);

// Start routine on slots start to start + 100 (independent of end), render and update routines
// on start to end (none when end < start). Later calls overwrite earlier ones slot by slot, each
// array on its own. Slots outside 0..TimelineCapacity are not written.
void ScheduleScene(Timeline* timeline, const SceneModule* module, int32_t start, int32_t end);

// Calls, for timelines 1 to 10, the start slot and then the render slot at DemoClock. A clock
// outside 0..TimelineCapacity, or a slot no routine was ever placed on, calls nothing.
// A slow frame can jump over a scene's whole start window; a start routine whose slots all lie
// between the previous dispatch's clock and this one therefore runs once too, before that
// timeline's slots at DemoClock, so the scene never plays without its set-up.
void DispatchFrame();
// Forgets the previous frame: the next dispatch treats no start window as jumped over.
void ForgetDispatchHistory();
// Continues the show at `clock` (a start position or a seek): for timelines 1 to 10, the start
// routine of the scene whose render slots cover `clock` runs once, and the windows between the
// previous frame and `clock` count as passed, not jumped. Start routines that guard against a
// second run still do; clear their guard first to run a set-up again.
void DispatchSeek(int32_t clock);
// Calls the update slots at DemoClock; the frame loop runs it after the buffer swap.
void DispatchUpdate();
