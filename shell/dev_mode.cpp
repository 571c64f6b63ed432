// dev_mode.cpp — applying the coder mode's keys, the timeline bar and the reloads to the music
// and the timelines.
#include "shell/dev_mode.h"

#include <GL/gl.h>

#include <atomic>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include "engine/fx/overlay_path.h"
#include "engine/music/music.h"
#include "engine/scaled_frame.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "platform/file_watch.h"
#include "platform/platform.h"
#include "shell/data_folder.h"
#include "shell/dev_hud.h"
#include "shell/dev_loudness.h"
#include "shell/dev_reload.h"
#include "shell/dev_scale.h"
#include "shell/dev_shot.h"
#include "shell/dev_timeline_bar.h"
#include "shell/frame.h"
#include "shell/frame_report.h"
#include "shell/scene_spans.h"

DevState DevModeState;

namespace {
// The frames of the last two seconds, for the display's rate and graph.
constexpr uint64_t GraphSpanMicros = 2000000;
// How long a passing word ("saved shot-...") stays in the display.
constexpr uint64_t NoticeMicros = 3000000;
// Loudness steps along the bar: more than any window is wide.
constexpr int LoudnessSteps = 2048;

struct FrameTime {
  uint64_t endMicros;
  float ms;
};

// The soundtrack's loudness, measured on a thread of its own so the show starts at once.
struct Loudness {
  std::thread worker;
  std::atomic<bool> ready{false};
  std::vector<float> values;  // the worker's until ready
};

// Written by DevModeBegin and the pass.
struct DevMode {
  std::vector<int32_t> sceneStarts;
  std::deque<FrameTime> recent;
  uint64_t lastMicros = 0;
  std::string renderer;
  PlatformFileWatch* watch = nullptr;
  std::map<std::string, std::string> errors;  // file → why its last save could not be used
  std::string notice;
  uint64_t noticeUntil = 0;
  DevBarInfo bar;
  bool dragging = false;  // a press on the bar is held
  bool shotAsked = false;
  bool stepped = false;   // a step forward: the scenes move on by this one frame
  bool waitForMeasures = false;
} dev;

Loudness* loudness = nullptr;

int32_t ShowEnd() { return MusicEndTime > 0 ? MusicEndTime : 0; }
int32_t LastClock() { return MusicEndTime - 100; }

void StopLoudness() {
  if (!loudness) return;
  if (loudness->worker.joinable()) loudness->worker.join();
  delete loudness;
  loudness = nullptr;
}

void MeasureLoudness() {
  StopLoudness();
  dev.bar.loudness.clear();
  if (MusicFile.empty()) return;
  loudness = new Loudness;
  Loudness* target = loudness;
  std::string file = MusicFile;
  int32_t offset = MusicOffset, end = ShowEnd();
  target->worker = std::thread([target, file, offset, end] {
    target->values = DevLoudness(file, offset, end, LoudnessSteps);
    target->ready.store(true);
  });
  // Offline frames are the same on every run: they wait for the measure.
  if (dev.waitForMeasures) target->worker.join();
}

void TakeLoudness() {
  if (!loudness || !loudness->ready.load()) return;
  dev.bar.loudness = std::move(loudness->values);
  StopLoudness();
}

void ReadSchedule() {
  dev.sceneStarts = SceneStarts();
  dev.bar.spans = DevBarSpans(ShowEnd(), &dev.bar.rows);
  dev.bar.showEnd = ShowEnd();
}

DevBarLayout BarLayout() {
  return DevBarPlace(WindowWidth, WindowHeight, dev.bar.rows,
                     DevDisplayScale(WindowWidth, WindowHeight));
}

void Notice(const std::string& text) {
  dev.notice = text;
  dev.noticeUntil = PlatformWallMicros() + NoticeMicros;
}

DevView CurrentView(int32_t clock) {
  DevView view;
  view.clock = clock;
  SceneSpan span = SceneSpanAt(clock);
  view.sceneFirst = span.first;
  view.sceneLast = span.last;
  view.sceneStarts = dev.sceneStarts;
  view.lastClock = LastClock();
  return view;
}

// A frame step moves the clock without restarting the scene playing: a scene reached on the
// way still runs its set-up.
void Step(int32_t clock, bool forward) {
  SeekMusic(clock);
  DispatchSeek(clock);
  dev.stepped = forward;
}

void HandleKey(int key) {
  if (key == DevKeyShot) {
    dev.shotAsked = true;
    return;
  }
  bool wasPaused = DevModeState.paused;
  int32_t target;
  DevView view = CurrentView(DemoClock);
  if (DevFrameStep(key, view, DevModeState, &target)) {
    Step(target, target > view.clock);
    return;
  }
  if (DevHandleKey(key, view, &DevModeState, &target)) DevSeek(target);
  if (DevModeState.paused != wasPaused) PauseMusic(DevModeState.paused);
}

// The pointer in the frame's pixels: full screen without a mode change shows the frame scaled
// between bars, so the screen's point is mapped back into it.
void ToFrame(PlatformEvent* event) {
  if (!ScaledFrameActive()) return;
  int displayWidth = 0, displayHeight = 0;
  PlatformDrawableSize(WindowHandle, &displayWidth, &displayHeight);
  ScaledRect rect = ScaledFrameRect(WindowWidth, WindowHeight, displayWidth, displayHeight);
  if (rect.width <= 0 || rect.height <= 0) return;
  int top = displayHeight - rect.y - rect.height;
  event->x = int(int64_t(event->x - rect.x) * WindowWidth / rect.width);
  event->y = int(int64_t(event->y - top) * WindowHeight / rect.height);
}

// A press on the bar seeks, and so does every move while it is held.
void HandlePointer(PlatformEvent event) {
  if (!DevModeState.hudShown || dev.bar.showEnd <= 0) return;
  ToFrame(&event);
  DevBarLayout bar = BarLayout();
  if (event.kind == PlatformEventKind::Press) {
    dev.dragging = DevBarHit(bar, event.x, event.y);
  } else if (!event.held) {
    dev.dragging = false;
  }
  if (!dev.dragging) return;
  int32_t target = DevBarClockAt(bar, event.x, dev.bar.showEnd, LastClock());
  if (DevModeState.looping && (target < DevModeState.loopFirst || target > DevModeState.loopLast))
    DevModeState.looping = false;
  DevSeek(target);
}

void ApplySaves() {
  for (const std::string& file : PlatformSavedFiles(dev.watch)) {
    const std::string music = MusicFile;
    const int32_t offset = MusicOffset, end = MusicEndTime;
    std::string error;
    if (DevReload(file, DemoClock, DevModeState.paused, &error)) {
      dev.errors.erase(file);
      Notice("reloaded " + file);
    } else {
      dev.errors[file] = error;
    }
    if (DevReloadKindOf(file, MusicFile) == DevReloadKind::Script) ReadSchedule();
    bool soundtrackMoved = MusicFile != music || MusicOffset != offset || MusicEndTime != end;
    if (soundtrackMoved || DevReloadKindOf(file, MusicFile) == DevReloadKind::Soundtrack)
      MeasureLoudness();
    if (soundtrackMoved) {
      // The soundtrack may live elsewhere now: watch what the show reads from here on.
      PlatformStopWatch(dev.watch);
      dev.watch = PlatformWatchFiles(DevWatchedFiles(MusicFile));
    }
  }
}

void NoteFrameTime() {
  uint64_t now = PlatformWallMicros();
  float ms = float(double(now - dev.lastMicros) / 1000.0);
  dev.lastMicros = now;
  dev.recent.push_back({now, ms});
  while (!dev.recent.empty() && now - dev.recent.front().endMicros > GraphSpanMicros)
    dev.recent.pop_front();
}

void SaveShot() {
  dev.shotAsked = false;
  std::string name = UserFilePath(DevShotName(DemoClock)), error;
  if (DevSaveShot(name, WindowWidth, WindowHeight, &error))
    Notice("saved " + name);
  else
    Notice("cannot write " + name + ": " + error);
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
  for (const auto& entry : dev.errors) info.errors.push_back(entry.second);
  if (PlatformWallMicros() < dev.noticeUntil) info.notice = dev.notice;
  TakeLoudness();
  dev.bar.clock = DemoClock;
  dev.bar.looping = DevModeState.looping;
  dev.bar.loopFirst = DevModeState.loopFirst;
  dev.bar.loopLast = DevModeState.loopLast;
  if (dev.bar.showEnd > 0) {
    info.bar = &dev.bar;
    info.barLayout = BarLayout();
  }
  float last = dev.recent.empty() ? 16.7f : dev.recent.back().ms;
  DevHudDraw(info, double(last) / 1000.0);
}
}  // namespace

bool DevModeBegin(bool waitForMeasures) {
  DevModeState = DevState{};
  DevModeEnd();
  dev = DevMode{};
  dev.waitForMeasures = waitForMeasures;
  ReadSchedule();
  dev.lastMicros = PlatformWallMicros();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  dev.renderer = renderer ? renderer : "";
  dev.watch = PlatformWatchFiles(DevWatchedFiles(MusicFile));
  MeasureLoudness();
  return DevHudCreate(WindowWidth, WindowHeight);
}

void DevModeEnd() {
  StopLoudness();
  PlatformStopWatch(dev.watch);
  dev.watch = nullptr;
  DevHudFree();
}

std::vector<std::string> DevReloadErrors() {
  std::vector<std::string> errors;
  for (const auto& entry : dev.errors) errors.push_back(entry.second);
  return errors;
}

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
  bool taken = PlatformTakeEvent(&event);
  if (taken) WindowProc(event);
  BeginFrame();
  if (taken && event.kind == PlatformEventKind::KeyDown) HandleKey(event.key);
  if (taken && (event.kind == PlatformEventKind::Press || event.kind == PlatformEventKind::Motion))
    HandlePointer(event);
  DemoClock = ReadDemoClock();
  // Saves are taken before the scenes draw, so this frame already shows them.
  ApplySaves();
  int32_t target;
  if (DevLoopSeek(DevModeState, DemoClock, &target)) {
    DevSeek(target);
    DemoClock = ReadDemoClock();
  }
  ReadSpectrum(Spectrum);
  DispatchFrame();
  // The frame as the scenes drew it, before the display goes over it.
  if (dev.shotAsked) SaveShot();
  NoteFrameTime();
  DrawHud();
  PresentFrame();
  // A held picture stays still: the scenes' per-frame state does not move on either, but for
  // a frame stepped forward.
  if (!DevModeState.paused || dev.stepped) DispatchUpdate();
  dev.stepped = false;
  FrameReportRecord(DemoClock);
}
