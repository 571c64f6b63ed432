// screen_size.cpp — the desktop's size and the GL driver's limits, asked before any window.
#include "shell/screen_size.h"

#include "engine/picture_size.h"
#include "platform/platform.h"
#include "shell/settings.h"

// Fills the desktop's 4:3 size and judges the chosen screen size, both reporting failure through
// the caller's string, which is written only when they return false.
int32_t DesktopWidth = 0;
int32_t DesktopHeight = 0;

bool MeasureDesktop(std::string* error) {
  int width = 0, height = 0;
  // On failure the function returns before the globals are touched, so they keep their earlier
  // values.
  if (!PlatformDesktopSize(&width, &height)) {
    *error = "--size desktop needs a display to measure, and none can be reached";
    return false;
  }
  PictureLargest43(width, height, &DesktopWidth, &DesktopHeight);
  return true;
}

bool CheckScreenSize(std::string* error) {
  const PictureLayout layout = PictureLayoutFor(ScreenWidth, ScreenHeight, PictureSupersample);
  // The ordinary layout returns before the probe, so it passes even where no GL context can be
  // made to ask for limits.
  if (layout.DrawsTheWholeFrame() && layout.scale == 1 &&
      layout.captureSide == PlainCaptureSide)
    return true;
  PlatformGLLimits gl;
  const std::string size = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight);
  if (!PlatformProbeGLLimits(&gl)) {
    *error = "size " + size + ": no GL context to ask for its limits";
    return false;
  }
  const PictureLimits limits = {gl.maxTexture, gl.maxViewportWidth, gl.maxViewportHeight,
                                gl.maxRenderbuffer};
  std::string why;
  if (PictureFitsLimits(layout, limits, &why)) return true;
  *error = "size " + size + " refused: " + why;
  return false;
}
