// overlay_cpu.h — the GL side of the CPU overlay path: the frame read back once at the capture,
// the blur's layers blended in memory, and the result drawn back as pixels, a stripe at a time
// while the rest is still being blended.
#pragma once
#include <cstdint>

#include "engine/fx/overlay_compose.h"

// Needs a current GL context and the capture texture; both routines accept being called twice.
void InitCpuOverlay();
void DoneCpuOverlay();

// The copy step of the capture on the CPU path: reads the window back for the blur that
// follows, and copies it into the capture texture (bound afterwards) for anyone who reads that.
// False, with nothing done, when the blur's one opaque picture could not stand for the redraw and
// its layers (blending on during the redraw); the capture then copies the GL way.
bool CpuCaptureFrame();
// True when the capture's redraw would put back exactly the colours the frame buffer holds
// after a CPU capture: nothing in the GL state changes what a white, opaque, unblended quad
// copying the capture texel for pixel writes, and the quad passes the depth test against the
// cleared depth. The capture then keeps the colours where they are and only redraws depth.
bool CpuRedrawIsACopy();
// After a capture whose redraw is a copy: the redraw's quad with colour writes off, so the depth
// buffer ends as the redraw leaves it.
// Leaves the capture texture bound, as the redraw does.
void CpuRedrawDepth();
// True between a CPU capture and the blur that uses its read-back.
bool CpuCapturePending();
// Draws the pending capture's frame with the given layers blended in over the redraw, leaving
// the state a GL blur leaves: the blur projection (far plane `overlayFar`), the capture texture
// bound, the overlay blend function and, when there are layers, the current colour white at
// the last layer's alpha.
void CpuDrawOverlay(const ComposeLayer* layers, int32_t count, double overlayFar);
