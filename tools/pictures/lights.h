// lights.h — the light sprites: pictures on black that the production adds onto the frame
// (additive blending, mipmapped). Their outer rim is exactly black, so a sprite never shows its
// square edge however many of them pile up.
#pragma once
#include "tools/captions/picture.h"

// A soft round glow: a white-hot core fading through gold into a copper haze.
Picture LightGlow(int size);
// A star flare: a bright core with six streaks, long and short in turn, and a faint halo.
Picture LightStar(int size);
// A wide glare: a broad low halo crossed by a long horizontal streak.
Picture LightGlare(int size);
