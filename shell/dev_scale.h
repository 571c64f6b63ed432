// dev_scale.h — how large the coder mode's display draws for a window.
#pragma once

// 1 for windows whose sides are both at most 1024 (they draw as they always have); above that
// the show draws a 4:3 picture of height H' inside the window, and the display grows with it,
// by H' / 480, so it reads the same in a 4K capture as in the default 640 x 480.
float DevDisplayScale(int width, int height);
