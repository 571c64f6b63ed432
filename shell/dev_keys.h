// dev_keys.h — what the coder mode's keys do, as plain logic over a small state.
//
// Space pauses and resumes; Left and Right seek one second; Page Up and Page Down go to the
// previous and the next scene's start; Home to the beginning; L loops the scene playing; H
// shows or hides the heads-up display; while paused "," and "." step one 60 Hz frame back and
// forward; F12 saves the frame. The caller applies the result: it moves the music and
// runs the target scene's set-up for a seek, and holds or releases the clock on a pause.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct DevState {
  bool paused = false;
  bool hudShown = true;
  bool looping = false;
  int32_t loopFirst = 0, loopLast = 0;  // the looped scene's first and last millisecond
};

// What the keys see of the show at the moment a key arrives.
struct DevView {
  int32_t clock = 0;
  int32_t sceneFirst = -1, sceneLast = -1;  // the scene playing; -1 when none
  std::vector<int32_t> sceneStarts;         // every scene's first millisecond, in order
  int32_t lastClock = 0;                    // the last clock the show plays
};

constexpr int32_t DevSeekStepMs = 1000;
constexpr int DevKeyFrameBack = ',', DevKeyFrameForward = '.';
constexpr int DevKeyShot = PlatformKeyCodeOf(69);  // F12

// The clock of 60 Hz frame N: N / 60 s in whole milliseconds, as offline rendering has it.
constexpr int32_t DevFrameClock(int64_t frame) { return int32_t(frame * 1000 / 60); }

// Changes State for Key; true with Target when the key asks for a seek. A seek that leaves
// the looped scene ends the loop.
bool DevHandleKey(int key, const DevView& view, DevState* state, int32_t* target);
// A frame step: true with Target for "," or "." while paused — the 60 Hz frame before or after
// Clock (0 and the last clock bound it). A step is no seek: the scene playing keeps its state.
bool DevFrameStep(int key, const DevView& view, const DevState& state, int32_t* target);
// Where a looping show goes when Clock has run past the looped scene: true with Target then.
bool DevLoopSeek(const DevState& state, int32_t clock, int32_t* target);
