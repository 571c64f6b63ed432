// overlay.cpp — placeholder bodies until the overlays land.
#include "engine/fx/overlay.h"

void InitRenderPipeline(int) {}
void InitOverlayFX() {}
void DoneRenderPipeline() {}
void DoneOverlayFX() {}
