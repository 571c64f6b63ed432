// scene_stage.h — the production on the offscreen software GL for benchmarks of single scenes.
#pragma once
#include <cstdint>

#include "scenes/scene_table.h"

struct SceneSpan {
  const char* name;
  int number;
  int32_t from, to;  // the scene's window in the production's script
};

// Keeps llvmpipe's per-frame memory, as the production's start-up does, and makes demo/ the
// working directory; false (with a message on standard error) when it is missing.
bool EnterProductionFolder();
// One window at a time with the whole production loaded into it; register sizes in order so
// this happens once per size. Above 1024 a side the scenes draw the 4:3 picture inside it.
void UseProductionWindow(int width, int height);
// Frees the production and the window, if one is open.
void CloseProductionWindow();
