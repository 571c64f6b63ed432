// timeline.h — scene modules, timelines and the per-frame dispatch.
#pragma once

// Calls, for timelines 1 to 10, the start slot and then the render slot at DemoClock.
void DispatchFrame();
// Calls the update slots at DemoClock; the frame loop runs it after the buffer swap.
void DispatchUpdate();
