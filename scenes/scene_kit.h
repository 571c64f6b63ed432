// scene_kit.h — what every scene shares: the start guard, Random, captions and their
// schedules, and the clock in the forms the scenes use it.
#pragma once
#include <cstdint>

#include "engine/frame_state.h"
#include "image/texture.h"

// The first part of every StartProc of scene Number (1 to 11): true exactly once per entry
// into the scene. It stores the scene's code in the timeline's CurrentScene and sets its clear
// colour; while the start window lasts, later calls find the code there and return false.
bool SceneStartGuard(int number);

// trunc(u * n) for a uniform u in [0, 1) from the one generator all scenes share; a negative
// n gives a value in (n, 0]. Its seed is fixed, so every run lays out the same scenes.
int32_t Random(int32_t n);
// Puts the shared generator back to its start (tests and a fresh offline run).
void ResetRandom();

// Draws one caption plate over the frame: a trapezoid about two thirds of the screen wide,
// left edge 6 units high at x = -3, right edge 4 units high at x = 2, on an 8 x 6 screen.
// Leaves blending off with the additive function, depth test on, texturing off, the colour
// at (1, 1, 1, Alpha) and the modelview at the plate's translation.
void DrawCaption(const TextureObject* texture, double x, double y, double alpha);

// One entry of a caption schedule: the plate shows while from < t <= to.
struct CaptionWindow {
  TextureObject* const* texture;  // where the plate's pointer lives (filled at load time)
  double x, y;
  int32_t from, to;
};
// Tests the windows in order and draws each one that holds at T.
void DrawCaptionSchedule(const CaptionWindow* windows, int count, int32_t t);
template <int N>
void DrawCaptionSchedule(const CaptionWindow (&windows)[N], int32_t t) {
  DrawCaptionSchedule(windows, N, t);
}
