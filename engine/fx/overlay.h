// overlay.h — the blur overlays drawn from the capture texture over a finished frame.
#pragma once
#include <cstdint>

#include "engine/fx/render_pipeline.h"

// Holds nothing itself; the overlays draw from the pipeline's capture texture.
struct OverlayFX {};

extern OverlayFX* MainFX;  // written by InitOverlayFX and DoneOverlayFX only

// Creates MainFX. Fatal under "vlmOverlayFX" when the pipeline is not set up yet.
void InitOverlayFX();
void DoneOverlayFX();

// Each blur draws the captured frame again as `layers` translucent full-window layers over
// what is on screen. Layer i (1 ... layers) shows the capture's window shrunk by
// spread * i / 100 texture units on every side, with alpha falling from `alpha` in steps of
// alpha / layers. They restore the enable flags and the modelview matrix they found; the blend
// function (source alpha, one minus source alpha), the bound texture, the current colour and
// the orthographic projection stay as the overlay leaves them. Call them with the modelview
// current, as CaptureAndRedraw leaves it.

// Every layer covers the whole window: a zoom towards the centre.
void ZoomBlur(OverlayFX* fx, int32_t layers, float spread, float alpha);
// Layer i is also turned about the window centre by angleStep * i * (i - 1) / 2 degrees:
// the turns accumulate in the modelview matrix.
void RotoZoomBlur(OverlayFX* fx, int32_t layers, float spread, float angleStep, float alpha);
// Layer i is also shifted by (i * dx / layers, i * dy / layers) pixels, the last one by
// (dx, dy); y runs downwards. The pixels are the 640 x 480 look's: k times as many at scale k.
void DirectionalBlur(OverlayFX* fx, int32_t layers, float spread, float alpha, float dx,
                     float dy);
