// dev_timeline_bar.cpp — the bar's geometry and its spans.
#include "shell/dev_timeline_bar.h"

#include <algorithm>

#include "engine/timeline/scene_module.h"
#include "engine/timeline/timeline.h"
#include "shell/scene_spans.h"

namespace {
// Places the bar at the window's foot, converts between pointer positions and clocks, and collects
// the scene spans it shows. DevBarPlace's layout feeds the hit test and both conversions, so
// drawing and seeking agree while they share one layout.
constexpr float Margin = 8, RowHeight = 18, WaveHeight = 28;
}  // namespace

DevBarLayout DevBarPlace(int width, int height, int rows, float scale) {
  DevBarLayout bar;
  bar.rows = std::max(rows, 1);
  bar.rowHeight = RowHeight * scale;
  bar.waveHeight = WaveHeight * scale;
  bar.left = Margin * scale;
  bar.right = float(width) - Margin * scale;
  bar.bottom = float(height) - Margin * scale;
  // Built upwards from the bottom: at height 480, scale 1 and two rows, the bottom is 472 and the
  // top 472 - 36 - 28 = 408.
  bar.top = bar.bottom - bar.rowHeight * float(bar.rows) - bar.waveHeight;
  return bar;
}

bool DevBarHit(const DevBarLayout& bar, int x, int y) {
  return float(x) >= bar.left && float(x) <= bar.right && float(y) >= bar.top &&
         float(y) <= bar.bottom;
}

int32_t DevBarClockAt(const DevBarLayout& bar, int x, int32_t showEnd, int32_t lastClock) {
  // At least one pixel, so a very narrow window cannot divide by zero.
  float width = std::max(bar.right - bar.left, 1.0f);
  double share = std::clamp(double(float(x) - bar.left) / double(width), 0.0, 1.0);
  int32_t clock = int32_t(share * double(showEnd) + 0.5);
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  return std::clamp(clock, 0, std::max(lastClock, 0));
}

float DevBarXOf(const DevBarLayout& bar, int32_t clock, int32_t showEnd) {
  if (showEnd <= 0) return bar.left;
  double share = std::clamp(double(clock) / double(showEnd), 0.0, 1.0);
  return bar.left + float(share) * (bar.right - bar.left);
}

std::vector<DevBarSpan> DevBarSpans(int32_t showEnd, int* rows) {
  std::vector<DevBarSpan> spans;
  int row = 0;
  int32_t end = std::min(showEnd, TimelineCapacity);
  for (int i = 1; i <= TimelineCount; ++i) {
    const Timeline* timeline = Timelines[i];
    if (!timeline) continue;
    bool any = false;
    for (int32_t t = 0; t <= end;) {
      SceneProc proc = timeline->RenderSlots[t];
      if (!RendersScene(proc)) { ++t; continue; }
      int32_t last = t;
      while (last < end && timeline->RenderSlots[last + 1] == proc) ++last;
      spans.push_back({row, t, last, SceneModuleName(proc)});
      any = true;
      // Continues after the run, so each slot belongs to one span at most.
      t = last + 1;
    }
    // A timeline without spans takes no row, which keeps row numbers gapless.
    if (any) ++row;
  }
  *rows = row;
  return spans;
}
