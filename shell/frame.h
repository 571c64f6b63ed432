// frame.h — one pass of the frame loop and the per-frame globals.
//
// A pass reads top to bottom: one window event → BeginFrame → DemoClock → Spectrum →
// DispatchFrame (scenes draw) → PresentFrame → DispatchUpdate.
#pragma once
#include <cstdint>

#include "engine/frame_state.h"

// Projection 45°, window aspect, near 0.1, far 100; modelview identity; clears colour and
// depth. Sets no viewport and no clear colour: those belong to the loading screen and scenes.
void BeginFrame();
void PresentFrame();

// Called by PresentFrame just before the swap when set: the offline renderer reads the
// finished frame back here.
extern void (*FrameFinishedHook)();

// The loop's end test: another pass while Running and MusicEndTime - 100 >= DemoClock.
bool ContinuePlaying(bool running, int32_t musicEndTime, int32_t demoClock);

void RunFramePass();
// Runs Pass until ContinuePlaying says stop; the last frame is still presented.
void RunFrameLoop(void (*pass)() = RunFramePass);
