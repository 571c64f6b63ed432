// overlay.h — the render pipeline (capture texture) and the blur overlays.
#pragma once

void InitRenderPipeline(int size);
void InitOverlayFX();
void DoneRenderPipeline();
void DoneOverlayFX();
