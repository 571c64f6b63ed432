// render_pipeline.h — the capture texture and the capture step that finishes a scene's frame.
#pragma once
#include <cstdint>

#include "engine/fx/render_target.h"

// Holds nothing itself: the pipeline's state is the module state below, there is one.
struct RenderPipeline {};

// Written by InitRenderPipeline and DoneRenderPipeline only; the capture and the overlays
// read them.
extern bool PipelineReady;           // true between InitRenderPipeline and DoneRenderPipeline
extern int32_t CaptureSize;          // side S of the square capture texture, pixels
extern RenderTarget* CaptureTarget;  // S x S RGBA texture holding the last captured frame
extern RenderPipeline* MainPipeline;

// Creates MainPipeline and an S x S capture texture. Needs a current GL context.
void InitRenderPipeline(int32_t size);
void DoneRenderPipeline();

// Copies the lower-left S x S block of the frame buffer into the capture texture, clears colour
// and depth, and draws the window's part of the texture back over the whole window. Leaves an
// orthographic projection (origin top-left, y down), an identity modelview as the current
// matrix, white colour and texturing off; blend and depth settings stay as the scene left them.
void CaptureAndRedraw(RenderPipeline* pipeline);

// Draws the window's part of a capture-sized texture over the whole window, texel for pixel,
// with the orthographic projection CaptureAndRedraw loads; leaves the texture bound.
void DrawCaptureQuad(uint32_t texture);

// What a blur's inset of spread * i / 100 texture units is multiplied by: 1024 k / S, so the
// layers cut the same share of the picture at every scale k and capture side S (exactly 1 at
// the sizes up to 1024 a side).
long double CaptureInsetScale();

// The part of the capture texture that holds the window: u = W / S across, v = H / S up.
float CaptureU();
float CaptureV();
