// dev_keys.h — what the coder mode's keys do, as plain logic over a small state.
//
// Space pauses and resumes; Left and Right seek one second; Page Up and Page Down go to the
// previous and the next scene's start; Home to the beginning; L loops the scene playing; H
// shows or hides the heads-up display. The caller applies the result: it moves the music and
// runs the target scene's set-up for a seek, and holds or releases the clock on a pause.
#pragma once
#include <cstdint>
#include <vector>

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

// Changes State for Key; true with Target when the key asks for a seek. A seek that leaves
// the looped scene ends the loop.
bool DevHandleKey(int key, const DevView& view, DevState* state, int32_t* target);
// Where a looping show goes when Clock has run past the looped scene: true with Target then.
bool DevLoopSeek(const DevState& state, int32_t clock, int32_t* target);
