// dev_mode.cpp — applying the coder mode's keys to the music and the timelines.
#include "shell/dev_mode.h"

#include <GL/gl.h>

#include <deque>
#include <vector>

#include "engine/fx/overlay_path.h"
#include "engine/music/music.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "shell/dev_hud.h"
#include "shell/frame.h"
#include "shell/frame_report.h"
#include "shell/scene_spans.h"

DevState DevModeState;

namespace {
// The frames of the last two seconds, for the display's rate and graph.
constexpr uint64_t GraphSpanMicros = 2000000;
struct FrameTime {
  uint64_t endMicros;
  float ms;
};

// Written by DevModeBegin and the pass.
struct DevMode {
  std::vector<int32_t> sceneStarts;
  std::deque<FrameTime> recent;
  uint64_t lastMicros = 0;
  std::string renderer;
} dev;

DevView CurrentView(int32_t clock) {
  DevView view;
  view.clock = clock;
  SceneSpan span = SceneSpanAt(clock);
  view.sceneFirst = span.first;
  view.sceneLast = span.last;
  view.sceneStarts = dev.sceneStarts;
  view.lastClock = MusicEndTime - 100;
  return view;
}

void HandleKey(int key) {
  bool wasPaused = DevModeState.paused;
  int32_t target;
  if (DevHandleKey(key, CurrentView(DemoClock), &DevModeState, &target)) DevSeek(target);
  if (DevModeState.paused != wasPaused) PauseMusic(DevModeState.paused);
}

void NoteFrameTime() {
  uint64_t now = PlatformWallMicros();
  float ms = float(double(now - dev.lastMicros) / 1000.0);
  dev.lastMicros = now;
  dev.recent.push_back({now, ms});
  while (!dev.recent.empty() && now - dev.recent.front().endMicros > GraphSpanMicros)
    dev.recent.pop_front();
}

void DrawHud() {
  if (!DevModeState.hudShown) return;
  DevHudInfo info;
  info.clock = DemoClock;
  SceneSpan span = SceneSpanAt(DemoClock);
  info.scene = span.name;
  info.sceneFirst = span.first;
  info.sceneLast = span.last;
  for (const FrameTime& frame : dev.recent) info.frameMs.push_back(frame.ms);
  double seconds = double(GraphSpanMicros) / 1e6;
  info.fps = double(dev.recent.size()) / seconds;
  info.renderer = dev.renderer;
  info.overlay = OverlayPathName();
  info.paused = DevModeState.paused;
  info.looping = DevModeState.looping;
  float last = dev.recent.empty() ? 16.7f : dev.recent.back().ms;
  DevHudDraw(info, double(last) / 1000.0);
}
}  // namespace

bool DevModeBegin() {
  DevModeState = DevState{};
  dev = DevMode{};
  dev.sceneStarts = SceneStarts();
  dev.lastMicros = PlatformWallMicros();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  dev.renderer = renderer ? renderer : "";
  return DevHudCreate(WindowWidth, WindowHeight);
}

void DevModeEnd() { DevHudFree(); }

void DevSeek(int32_t clock) {
  SeekMusic(clock);
  // The set-up runs again even when the seek stays inside the scene: a seek restarts the
  // scene's state the way reaching it from before does.
  for (Timeline* timeline : Timelines)
    if (timeline) timeline->CurrentScene = 0;
  DispatchSeek(clock);
}

void RunDevFramePass() {
  PlatformEvent event;
  bool key = PlatformTakeEvent(&event);
  if (key) WindowProc(event);
  BeginFrame();
  if (key && event.kind == PlatformEventKind::KeyDown) HandleKey(event.key);
  DemoClock = ReadDemoClock();
  int32_t target;
  if (DevLoopSeek(DevModeState, DemoClock, &target)) {
    DevSeek(target);
    DemoClock = ReadDemoClock();
  }
  ReadSpectrum(Spectrum);
  DispatchFrame();
  NoteFrameTime();
  DrawHud();
  PresentFrame();
  // A held picture stays still: the scenes' per-frame state does not move on either.
  if (!DevModeState.paused) DispatchUpdate();
  FrameReportRecord(DemoClock);
}
