// offline.cpp — the frame loop on a virtual clock.
#include "shell/offline.h"

#include <algorithm>
#include <cstdio>

#include "engine/music/music.h"
#include "engine/picture_size.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "shell/frame.h"
#include "shell/frame_output.h"
#include "shell/frame_report.h"

namespace {
RecorderFrame currentFrame;  // the frame being drawn; read by the hook before the swap

// A failure is asked after the frame, by the loop.
void TakeCurrentFrame() {
  FrameOutputPrepare();
  RecorderTakeFrame(currentFrame);
  FrameOutputRestore();
}

// What standard error hears about the run: one line rewritten about once a second, and a
// summary with the slowest frame (reading it back included) at the end.
struct Progress {
  uint64_t startMs = 0, lastReportMs = 0;
  uint64_t slowestMs = 0;
  int32_t slowestClock = 0;
};

void ReportProgress(const Progress& progress, size_t done, size_t total, int32_t clock) {
  uint64_t now = PlatformWallTicks();
  double seconds = double(now - progress.startMs) / 1000.0;
  double fps = seconds > 0 ? double(done) / seconds : 0.0;
  double left = fps > 0 ? double(total - done) / fps : 0.0;
  std::fprintf(stderr, "\rframe %zu/%zu  clock %7d ms  %5.1f fps  %4.0f s left ", done, total,
               int(clock), fps, left);
}

void ReportSummary(const Progress& progress, size_t done) {
  double seconds = double(PlatformWallTicks() - progress.startMs) / 1000.0;
  std::fprintf(stderr, "\n%zu frames in %.1f s (%.1f fps); slowest frame %d ms at clock %d ms\n",
               done, seconds, seconds > 0 ? double(done) / seconds : 0.0,
               int(progress.slowestMs), int(progress.slowestClock));
  std::fprintf(stderr, "%s\n", PictureSummary(WindowPicture).c_str());
}
}  // namespace

int RunOfflineLoop(const RecorderPlan& request, void (*pass)()) {
  // Ctrl+C or a stop from a script (noted since main's start) ends rendering between two
  // frames, never mid-write.
  RecorderPlan plan = request;
  plan.soundtrack = MusicFile;
  plan.soundtrackOffset = MusicOffset;
  if (!RecorderOpen(plan, WindowPicture.outerWidth, WindowPicture.outerHeight)) return 1;
  // Shots alone need nothing after the last of them.
  int32_t end = MusicEndTime;
  if (plan.record.empty() && !plan.shots.empty())
    end = std::min<int32_t>(end, *std::max_element(plan.shots.begin(), plan.shots.end()));
  std::vector<RecorderFrame> frames = RecorderFrameTimes(plan.fps, plan.shots, plan.start, end);
  // The frame loop's end test stops after the first frame past it: the frames after that are
  // never drawn, so they are not promised on the progress line either.
  for (size_t i = 0; i < frames.size(); ++i)
    if (!ContinuePlaying(true, MusicEndTime, frames[i].clock)) {
      frames.resize(i + 1);
      break;
    }
  if (!frames.empty() && frames.front().clock > 0) {
    // A later start: the scene covering it sets itself up before its first frame.
    SetVirtualMusicPosition(frames.front().clock);
    DispatchSeek(frames.front().clock);
  }
  FrameFinishedHook = TakeCurrentFrame;
  FrameReportRestartTimer();
  Progress progress;
  progress.startMs = progress.lastReportMs = PlatformWallTicks();
  size_t done = 0;
  int stopSignal = 0;
  bool failed = false;
  for (const RecorderFrame& frame : frames) {
    uint64_t frameStart = PlatformWallTicks();
    currentFrame = frame;
    SetVirtualMusicPosition(frame.clock);
    PlatformSetVirtualTicks(uint32_t(frame.clock));
    pass();
    ++done;
    uint64_t now = PlatformWallTicks();
    if (now - frameStart > progress.slowestMs) {
      progress.slowestMs = now - frameStart;
      progress.slowestClock = frame.clock;
    }
    if (now - progress.lastReportMs >= 1000) {
      progress.lastReportMs = now;
      ReportProgress(progress, done, frames.size(), frame.clock);
    }
    stopSignal = SystemStopSignal();
    failed = !RecorderFailure().empty();
    if (stopSignal != 0 || failed || !ContinuePlaying(Running, MusicEndTime, DemoClock)) break;
  }
  ReportProgress(progress, done, frames.size(), currentFrame.clock);
  ReportSummary(progress, done);
  FrameFinishedHook = nullptr;
  if (stopSignal != 0) {
    RecorderAbandon();
    std::fprintf(stderr, "copper-lantern: stopped by signal %d; the unfinished output is "
                 "removed\n", stopSignal);
    return StopSignalExitCode(stopSignal);
  }
  if (!RecorderClose()) {
    std::fprintf(stderr, "copper-lantern: the unfinished output is removed\n");
    return 1;
  }
  return 0;
}
