// dev_timeline_bar.h — the coder mode's timeline bar: the show from 0 to its end across the
// window, a row of labelled scene spans per timeline in use, the music's loudness under them,
// the clock as a cursor and the loop. A press or a drag on it seeks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DevBarSpan {
  int row = 0;                 // 0 for the first timeline in use, 1 for the next, ...
  int32_t first = 0, last = 0;  // milliseconds
  std::string name;
};

// The bar's rectangle in window pixels (top left origin) and how its height is shared.
struct DevBarLayout {
  float left = 0, top = 0, right = 0, bottom = 0;
  float rowHeight = 0;   // one timeline's spans
  float waveHeight = 0;  // the loudness strip under the rows
  int rows = 0;
};

// Across the window's width (a margin each side) at its bottom, grown by Scale.
DevBarLayout DevBarPlace(int width, int height, int rows, float scale);
bool DevBarHit(const DevBarLayout& bar, int x, int y);
// The clock under X for a show ShowEnd long, held to 0..LastClock.
int32_t DevBarClockAt(const DevBarLayout& bar, int x, int32_t showEnd, int32_t lastClock);
// The horizontal position of Clock.
float DevBarXOf(const DevBarLayout& bar, int32_t clock, int32_t showEnd);

// Every unbroken run of one scene's render slots from 0 to ShowEnd on the timelines in their
// tables, a row per timeline that has any. Rows is set to the number of rows.
std::vector<DevBarSpan> DevBarSpans(int32_t showEnd, int* rows);

// What the bar draws besides the spans.
struct DevBarInfo {
  std::vector<DevBarSpan> spans;
  int rows = 0;
  std::vector<float> loudness;  // 0..1 at even steps from 0 to the end; empty until measured
  int32_t showEnd = 0, clock = 0;
  bool looping = false;
  int32_t loopFirst = 0, loopLast = 0;
};
