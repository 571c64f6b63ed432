// scene_spans.cpp — scanning render slots for runs of one routine.
#include "shell/scene_spans.h"

#include "engine/timeline/scene_module.h"
#include "engine/timeline/timeline.h"

// Finds scenes by reading the timelines' render slots at a clock value and matching the routine
// against the module table. Null and EmptySlot both count as no scene, and a clock outside 0 to
// TimelineCapacity finds nothing.
bool RendersScene(SceneProc proc) { return proc && proc != EmptySlot; }

std::string SceneModuleName(SceneProc render) {
  for (int n = 1; n <= ModuleCount; ++n)
    if (Modules[n] && Modules[n]->RenderProc == render) return Modules[n]->Name;
  return "?";
}

std::string SceneNameAt(int32_t clock) {
  if (clock < 0 || clock > TimelineCapacity) return "";
  for (int i = 1; i <= TimelineCount; ++i)
    if (Timelines[i] && RendersScene(Timelines[i]->RenderSlots[clock]))
      return SceneModuleName(Timelines[i]->RenderSlots[clock]);
  return "";
}

SceneSpan SceneSpanAt(int32_t clock) {
  SceneSpan span;
  if (clock < 0 || clock > TimelineCapacity) return span;
  for (int i = 1; i <= TimelineCount; ++i) {
    const Timeline* timeline = Timelines[i];
    if (!timeline || !RendersScene(timeline->RenderSlots[clock])) continue;
    SceneProc proc = timeline->RenderSlots[clock];
    span.name = SceneModuleName(proc);
    // The run grows both ways on this one timeline. Each bound is tested before the neighbouring
    // slot is read, so no index leaves 0 to TimelineCapacity.
    span.first = span.last = clock;
    while (span.first > 0 && timeline->RenderSlots[span.first - 1] == proc) --span.first;
    while (span.last < TimelineCapacity && timeline->RenderSlots[span.last + 1] == proc)
      ++span.last;
    return span;
  }
  return span;
}

std::vector<int32_t> SceneStarts() {
  std::vector<int32_t> starts;
  const Timeline* timeline = Timelines[1];
  if (!timeline) return starts;
  SceneProc previous = nullptr;
  for (int32_t t = 0; t <= TimelineCapacity; ++t) {
    SceneProc proc = timeline->RenderSlots[t];
    if (RendersScene(proc) && proc != previous) starts.push_back(t);
    // Empty slots are remembered too, so a scene resuming after a gap starts again: slots A, A,
    // empty, A give 0 and 3.
    previous = proc;
  }
  return starts;
}
