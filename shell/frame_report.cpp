// frame_report.cpp — collecting frame times by scene and printing their summary.
#include "shell/frame_report.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>

#include "engine/fx/overlay_path.h"
#include "engine/picture_size.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "shell/scene_spans.h"

namespace {
struct SceneTimes {
  std::string name;
  std::vector<double> ms;
};

// Written by FrameReportStart and FrameReportRecord only.
struct FrameReport {
  bool on = false;
  uint64_t lastMicros = 0;
  std::vector<SceneTimes> scenes;  // in order of first appearance
} report;
}  // namespace

// Works on its own copy, since sorting would otherwise disturb the caller's list. An empty list
// returns the zeroed summary, which keeps the index arithmetic below from reaching before the
// first element.
FrameTimeSummary SummarizeFrameTimes(std::vector<double> ms) {
  FrameTimeSummary summary;
  summary.frames = int(ms.size());
  if (ms.empty()) return summary;
  std::sort(ms.begin(), ms.end());
  size_t n = ms.size();
  summary.medianMs = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2.0;
  // For n = 100 this is 9999 / 100 = 99, so ms[98]; for n = 10 it is 1089 / 100 = 10, the slowest
  // frame.
  size_t rank = (99 * n + 99) / 100;  // ceil(0.99 n), at least 1
  summary.p99Ms = ms[rank - 1];
  // Needs the sorted order; a frame of exactly SlowFrameMs is not counted.
  summary.slow = int(ms.end() - std::upper_bound(ms.begin(), ms.end(), SlowFrameMs));
  return summary;
}

void FrameReportStart() {
  report = FrameReport{};
  report.on = true;
  report.lastMicros = PlatformWallMicros();
}

void FrameReportRestartTimer() { report.lastMicros = PlatformWallMicros(); }

void FrameReportRecord(int32_t clock) {
  if (!report.on) return;
  uint64_t now = PlatformWallMicros();
  double ms = double(now - report.lastMicros) / 1000.0;
  // The time is taken before the scene lookup, so that bookkeeping falls into the next frame's
  // time.
  report.lastMicros = now;
  std::string name = SceneNameAt(clock);
  if (name.empty()) name = "(no scene)";
  auto scene = std::find_if(report.scenes.begin(), report.scenes.end(),
                            [&](const SceneTimes& s) { return s.name == name; });
  // Adding at the end keeps the order of first appearance, and a scene that comes back later joins
  // its earlier entry. The iterator is replaced by the one insert returns because growth
  // invalidates the old one.
  if (scene == report.scenes.end()) scene = report.scenes.insert(scene, SceneTimes{name, {}});
  scene->ms.push_back(ms);
}

void FrameReportPrint(std::FILE* out) {
  std::fprintf(out, "%-16s %7s %10s %10s %12s\n", "scene", "frames", "median ms", "p99 ms",
               "over 33.3 ms");
  for (const SceneTimes& scene : report.scenes) {
    FrameTimeSummary s = SummarizeFrameTimes(scene.ms);
    std::fprintf(out, "%-16s %7d %10.1f %10.1f %12d\n", scene.name.c_str(), s.frames, s.medianMs,
                 s.p99Ms, s.slow);
  }
  // glGetString gives null without a current context, and %s must not receive null.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::fprintf(out, "GL renderer %s, %s, overlay path %s\n", renderer ? renderer : "(none)",
               PictureSummary(WindowPicture).c_str(), OverlayPathName());
}
