// dev_scale.cpp — the display's scale from the window's size.
#include "shell/dev_scale.h"

#include "engine/picture_size.h"

// The display grows with the picture the show draws in that window, whose k is 1 up to 1024
// a side.
float DevDisplayScale(int width, int height) {
  return float(PictureLayoutFor(width, height).scale);
}
