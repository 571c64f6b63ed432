// offline.cpp — the frame loop on a virtual clock.
#include "shell/offline.h"

#include <cstdio>

#include "engine/music/music.h"
#include "engine/timeline/script.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "shell/frame.h"

namespace {
RecorderFrame currentFrame;  // the frame being drawn; read by the hook before the swap

void TakeCurrentFrame() { RecorderTakeFrame(currentFrame); }

// One line on standard error, rewritten in place about once a second.
void ReportProgress(size_t done, size_t total, int32_t clock, uint64_t startMs, bool last) {
  static uint64_t lastReport = 0;
  uint64_t now = PlatformWallTicks();
  if (!last && now - lastReport < 1000) return;
  lastReport = now;
  double seconds = double(now - startMs) / 1000.0;
  double fps = seconds > 0 ? double(done) / seconds : 0.0;
  double left = fps > 0 ? double(total - done) / fps : 0.0;
  std::fprintf(stderr, "\rframe %zu/%zu  clock %7d ms  %5.1f fps  %4.0f s left ", done, total,
               int(clock), fps, left);
  if (last) std::fputc('\n', stderr);
}
}  // namespace

bool RunOfflineLoop(const RecorderPlan& request) {
  RecorderPlan plan = request;
  plan.soundtrack = MusicFile;
  plan.soundtrackOffset = MusicOffset;
  if (!RecorderOpen(plan, WindowWidth, WindowHeight)) return false;
  std::vector<RecorderFrame> frames = RecorderFrameTimes(plan.fps, plan.shots, MusicEndTime);
  FrameFinishedHook = TakeCurrentFrame;
  uint64_t start = PlatformWallTicks();
  size_t done = 0;
  for (const RecorderFrame& frame : frames) {
    currentFrame = frame;
    SetVirtualMusicPosition(frame.clock);
    PlatformSetVirtualTicks(uint32_t(frame.clock));
    RunFramePass();
    ReportProgress(++done, frames.size(), frame.clock, start, false);
    if (!ContinuePlaying(Running, MusicEndTime, DemoClock)) break;
  }
  ReportProgress(done, frames.size(), currentFrame.clock, start, true);
  FrameFinishedHook = nullptr;
  return RecorderClose();
}
