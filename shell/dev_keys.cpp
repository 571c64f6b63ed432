// dev_keys.cpp — the coder mode's key table.
#include "shell/dev_keys.h"

#include <algorithm>

#include "platform/platform.h"

namespace {
// Turns a key and a snapshot of the show into a change of DevState, a seek target, or both,
// touching neither music nor timelines itself. The coder mode's pass offers a key to DevFrameStep
// first and hands it to DevHandleKey only when no step results. DevLoopSeek is asked later, once
// the clock has been read.
constexpr int KeyLoop = 'l', KeyHud = 'h';

// The start of the scene before the one playing (the one whose start is the last at or before
// the clock); 0 when there is none.
int32_t PreviousSceneStart(const DevView& view) {
  // With starts 0, 5000 and 9000 and the clock at 9500, the scene playing starts at 9000, so the
  // answer is 5000.
  const std::vector<int32_t>& starts = view.sceneStarts;
  auto current = std::upper_bound(starts.begin(), starts.end(), view.clock);
  if (current == starts.begin()) return 0;
  --current;
  return current == starts.begin() ? 0 : *(current - 1);
}

bool NextSceneStart(const DevView& view, int32_t* target) {
  // Strictly later: a clock exactly on a start goes on to the following one. In the last scene the
  // target stays unset.
  auto next = std::upper_bound(view.sceneStarts.begin(), view.sceneStarts.end(), view.clock);
  if (next == view.sceneStarts.end()) return false;
  *target = *next;
  return true;
}
}  // namespace

bool DevHandleKey(int key, const DevView& view, DevState* state, int32_t* target) {
  bool seek = true;
  switch (key) {
    case PlatformKeySpace: state->paused = !state->paused; seek = false; break;
    case KeyHud: state->hudShown = !state->hudShown; seek = false; break;
    case KeyLoop:
      seek = false;
      if (state->looping) {
        state->looping = false;
      } else if (view.sceneFirst >= 0) {
        state->looping = true;
        state->loopFirst = view.sceneFirst;
        state->loopLast = view.sceneLast;
      }
      break;
    case PlatformKeyLeft: *target = std::max(0, view.clock - DevSeekStepMs); break;
    case PlatformKeyRight:
      *target = std::max(view.clock, std::min(view.clock + DevSeekStepMs, view.lastClock));
      break;
    case PlatformKeyHome: *target = 0; break;
    case PlatformKeyPageUp: *target = PreviousSceneStart(view); break;
    case PlatformKeyPageDown: seek = NextSceneStart(view, target); break;
    default: seek = false; break;
  }
  // The target is read only after a seek is known, since the other keys leave it unset.
  if (seek && state->looping && (*target < state->loopFirst || *target > state->loopLast))
    state->looping = false;
  return seek;
}

bool DevLoopSeek(const DevState& state, int32_t clock, int32_t* target) {
  // The last millisecond still belongs to the loop.
  if (!state.looping || clock <= state.loopLast) return false;
  *target = state.loopFirst;
  return true;
}

bool DevFrameStep(int key, const DevView& view, const DevState& state, int32_t* target) {
  if (!state.paused || (key != DevKeyFrameBack && key != DevKeyFrameForward)) return false;
  // The frame nearest below the clock, then the one before or after the clock itself.
  int64_t frame = int64_t(view.clock) * 60 / 1000;
  while (DevFrameClock(frame) > view.clock) --frame;
  while (DevFrameClock(frame + 1) <= view.clock) ++frame;
  if (key == DevKeyFrameForward) {
    *target = std::min(DevFrameClock(frame + 1), std::max(view.lastClock, view.clock));
  } else {
    // From 33, frame 2's own clock, back gives 16; from 40, between frames, it gives 33.
    if (DevFrameClock(frame) == view.clock) --frame;
    *target = std::max<int32_t>(0, DevFrameClock(frame));
  }
  return *target != view.clock;
}
