// offline.h — playing the production on a virtual clock, headless, into files.
#pragma once
#include "shell/recorder.h"

// Plays every frame of RecorderFrameTimes in order with the music, the tick count and the
// spectrum following the virtual clock, until the frame loop's end test says stop, each frame
// by Pass (the frame loop's pass, or the coder mode's with its display). With shots and no
// recording, the last shot is the last frame. False when an output failed.
bool RunOfflineLoop(const RecorderPlan& plan, void (*pass)());
