// dev_mode.h — the coder mode: the frame loop with its keys, a held clock and the heads-up
// display. Nothing of it runs without --dev.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shell/dev_keys.h"

// Written by the coder mode's pass only; tests and the display read it.
extern DevState DevModeState;

// Sets the mode up once the production is loaded and the clock runs: the scenes' starts, the
// watch on the files the show read, the soundtrack's loudness (measured beside the show, or
// before the first frame when WaitForMeasures, as offline frames want), the display. False when
// the display cannot be made (the show then plays without it).
bool DevModeBegin(bool waitForMeasures = false);
void DevModeEnd();
// The error of each file whose last save could not be used, as the display shows them.
std::vector<std::string> DevReloadErrors();
// Moves the show to Clock: the music and the clock go there, and the scene covering it runs
// its set-up again.
void DevSeek(int32_t clock);
// One pass of the frame loop in coder mode: one event (Escape and the close box as always,
// the coder mode's keys and the timeline bar besides), BeginFrame, a seek the key asked for,
// the clock, the saved files reloaded (a looping
// scene starts over when the clock runs past it), the spectrum, the scenes, the display,
// the present, and the update routines unless paused.
void RunDevFramePass();
