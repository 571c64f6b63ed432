// scene_spans.h — which scene plays at a clock value, read off the timelines' render slots.
//
// The timelines hold routines, not modules, so a scene is found by matching its render routine
// against the module table. Used by the coder mode (its display and its jumps) and the frame
// report; nothing here changes a slot.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/timeline/scene_module.h"

struct SceneSpan {
  std::string name;     // the module's name; empty when nothing renders there
  int32_t first = -1;   // first and last millisecond of the unbroken run of its render slots
  int32_t last = -1;
};

// True when a slot holds a routine that draws (not null, not the empty slot's).
bool RendersScene(SceneProc proc);
// The name of the module whose render routine is Render; "?" when no module has it.
std::string SceneModuleName(SceneProc render);

// The scene rendering at Clock on the lowest-numbered timeline that renders anything there.
SceneSpan SceneSpanAt(int32_t clock);
// Just the name of that scene ("" when nothing renders), without measuring its run.
std::string SceneNameAt(int32_t clock);
// The first milliseconds of every run of render slots on timeline 1, in clock order.
std::vector<int32_t> SceneStarts();
