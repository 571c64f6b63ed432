// offline.h — playing the production on a virtual clock, headless, into files.
#pragma once
#include "shell/recorder.h"

// Plays every frame of RecorderFrameTimes in order with the music, the tick count and the
// spectrum following the virtual clock, until the frame loop's end test says stop, each frame
// by Pass (the frame loop's pass, or the coder mode's with its display). With shots and no
// recording, the last shot is the last frame. The exit code: 0 when every output is
// complete; 1 when an output failed; 128 + the signal when a stop signal ended it. The output
// of a run that did not finish is removed.
int RunOfflineLoop(const RecorderPlan& plan, void (*pass)());
