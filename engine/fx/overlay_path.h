// overlay_path.h — which code draws the blur overlays: GL's textured layers or the CPU.
#pragma once

// What the user asked for: Auto takes the CPU path when the GL renderer is a software
// rasteriser (llvmpipe, softpipe, swrast), where N full-window textured layers cost far more
// than the same blend done once in memory.
enum class OverlayChoice { Auto, Gl, Cpu };

// Written by the command line before the window opens; read by InitRenderPipeline.
extern OverlayChoice OverlayRequest;

// The path in use, settled by InitRenderPipeline from OverlayRequest and the GL renderer.
// Written there only; the capture and the overlays read it.
extern bool OverlayOnCpu;

// "gl" or "cpu": the path in use, for reports and the coder mode's display.
const char* OverlayPathName();
// True for renderer strings of software rasterisers.
bool IsSoftwareRenderer(const char* renderer);
// Settles OverlayOnCpu from OverlayRequest and the current context's renderer.
void ChooseOverlayPath();
