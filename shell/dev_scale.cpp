// dev_scale.cpp — the display's scale from the window's size.
#include "shell/dev_scale.h"

#include <algorithm>

float DevDisplayScale(int width, int height) {
  if (width <= 1024 && height <= 1024) return 1.0f;
  // The largest 4:3 picture inside the window: its full height, or its full width when the
  // window is narrower than 4:3.
  int pictureHeight = std::min(height, width * 3 / 4);
  return float(pictureHeight) / 480.0f;
}
