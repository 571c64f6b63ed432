// timeline.cpp — timelines, scheduling and the per-frame dispatch.
#include "engine/timeline/timeline.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>

#include "engine/fatal_error.h"
#include "engine/frame_state.h"
#include "platform/system.h"

Timeline* Timelines[TimelineCount + 1] = {};

void EmptySlot() {}

Timeline* CreateTimeline(const std::string& name, int32_t length) {
  // Fresh zero pages from the system make every slot null without a 14 MB write; only the
  // span filled below is touched. (The heap would clear the whole block: it keeps a large
  // free reserve.)
  void* memory = SystemAllocatePages(sizeof(Timeline));
  if (!memory) throw std::bad_alloc();
  Timeline* timeline = new (memory) Timeline;
  timeline->Name = name.substr(0, SceneNameLength);
  timeline->Length = length;
  if (length > TimelineCapacity) FatalError("vlmTimeline", "Timeline is too big for buffer!");
  for (int32_t t = 0; t <= length; ++t) {
    timeline->StartSlots[t] = EmptySlot;
    timeline->RenderSlots[t] = EmptySlot;
    timeline->UpdateSlots[t] = EmptySlot;
  }
  return timeline;
}

void FreeTimeline(Timeline* timeline) {
  if (!timeline) return;
  for (Timeline*& entry : Timelines) {
    if (entry == timeline) entry = nullptr;
  }
  timeline->~Timeline();
  SystemFreePages(timeline, sizeof(Timeline));
}

namespace {
// Writes proc into slots first..last, cut to the array. Bounds are 64-bit so start + 100 near
// the top of the 32-bit range cannot wrap.
void FillSlots(SceneProc* slots, int64_t first, int64_t last, SceneProc proc) {
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, TimelineCapacity);
  for (int64_t t = first; t <= last; ++t) slots[t] = proc;
}

// Outside the slot arrays there is nothing to call.
bool InsideSlots(int32_t clock) { return clock >= 0 && clock <= TimelineCapacity; }

void CallSlot(SceneProc proc) {
  if (proc) proc();
}

bool RunsSomething(SceneProc proc) { return proc && proc != EmptySlot; }

// The clock of the previous dispatch. It starts below every slot, so a first frame that comes
// late still sets up the scene it skipped; NoHistory means "nothing was jumped over".
constexpr int64_t NoHistory = INT64_MAX;
int64_t previousClock = -1;

// Start windows of one timeline lying wholly between the previous clock and t, in clock order.
// A run of identical start slots is one window; a window the previous frame landed in, or that
// reaches slot t, is not jumped.
void CallJumpedStarts(const Timeline& timeline, int32_t t) {
  if (previousClock >= int64_t(t) - 1) return;
  int64_t s = std::max<int64_t>(previousClock + 1, 0);
  while (s < t) {
    SceneProc proc = timeline.StartSlots[s];
    // A run is followed no further than slot t: reaching it is all that decides.
    int64_t end = s;
    while (end < t && timeline.StartSlots[end + 1] == proc) ++end;
    bool landedBefore = s > 0 && s - 1 == previousClock && timeline.StartSlots[s - 1] == proc;
    if (RunsSomething(proc) && !landedBefore && end < t) proc();
    s = end + 1;
  }
}
}  // namespace

void ScheduleScene(Timeline* timeline, const SceneModule* module, int32_t start, int32_t end) {
  assert(timeline && module && "ScheduleScene needs a timeline and a module");
  FillSlots(timeline->StartSlots, start, int64_t(start) + StartWindowSlots - 1, module->StartProc);
  FillSlots(timeline->RenderSlots, start, end, module->RenderProc);
  FillSlots(timeline->UpdateSlots, start, end, module->UpdateProc);
}

// The clock is read once per dispatch, so every routine of a frame sees the same millisecond.
void DispatchFrame() {
  const int32_t t = DemoClock;
  if (!InsideSlots(t)) return;
  for (int i = 1; i <= TimelineCount; ++i) {
    Timeline* timeline = Timelines[i];
    if (!timeline) continue;
    CallJumpedStarts(*timeline, t);
    CallSlot(timeline->StartSlots[t]);
    CallSlot(timeline->RenderSlots[t]);
  }
  previousClock = t;
}

void ForgetDispatchHistory() { previousClock = NoHistory; }

void DispatchSeek(int32_t clock) {
  previousClock = NoHistory;
  if (!InsideSlots(clock)) return;
  for (int i = 1; i <= TimelineCount; ++i) {
    Timeline* timeline = Timelines[i];
    if (!timeline) continue;
    SceneProc scene = timeline->RenderSlots[clock];
    if (!RunsSomething(scene)) continue;
    int32_t first = clock;
    while (first > 0 && timeline->RenderSlots[first - 1] == scene) --first;
    CallSlot(timeline->StartSlots[first]);
  }
  // The frame at `clock` itself still runs its own start slot; nothing before it was jumped.
  previousClock = int64_t(clock) - 1;
}

void DispatchUpdate() {
  const int32_t t = DemoClock;
  if (!InsideSlots(t)) return;
  for (int i = 1; i <= TimelineCount; ++i) {
    if (Timelines[i]) CallSlot(Timelines[i]->UpdateSlots[t]);
  }
}
