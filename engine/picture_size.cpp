// picture_size.cpp — the picture's rectangle, scale and capture side for a window size.
#include "engine/picture_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

PictureLayout WindowPicture;
int32_t PictureSupersample = 1;

void PictureLargest43(int32_t width, int32_t height, int32_t* pictureWidth,
                      int32_t* pictureHeight) {
  // Compared as whole numbers so the fit is exact: full height when the frame is at least 4:3
  // wide, full width otherwise.
  if (int64_t(width) * 3 >= int64_t(height) * 4) {
    *pictureHeight = height;
    *pictureWidth = int32_t(int64_t(height) * 4 / 3);
  } else {
    *pictureWidth = width;
    *pictureHeight = int32_t(int64_t(width) * 3 / 4);
  }
}

PictureLayout PictureLayoutFor(int32_t outerWidth, int32_t outerHeight, int32_t supersample) {
  PictureLayout layout;
  layout.outerWidth = outerWidth;
  layout.outerHeight = outerHeight;
  layout.supersample = std::clamp<int32_t>(supersample, 1, MaxSupersample);
  const int32_t n = layout.supersample;
  const bool plain = outerWidth <= PlainSideLimit && outerHeight <= PlainSideLimit;
  if (plain) {
    layout.width = outerWidth;
    layout.height = outerHeight;
  } else {
    PictureLargest43(outerWidth, outerHeight, &layout.width, &layout.height);
    layout.x = (outerWidth - layout.width) / 2;
    layout.y = (outerHeight - layout.height) / 2;
  }
  layout.drawnWidth = layout.width * n;
  layout.drawnHeight = layout.height * n;
  if (plain && n == 1) return layout;  // k = 1, S = 1024: the look as it always was
  // A plain size supersampled keeps its own look N times larger; a larger size takes the
  // 640 x 480 look at its height.
  layout.scale = plain ? double(n) : double(layout.drawnHeight) / DefaultPictureHeight;
  const int32_t side = std::max(layout.drawnWidth, layout.drawnHeight);
  layout.captureSide = 1;
  while (layout.captureSide < side) layout.captureSide *= 2;
  return layout;
}

int32_t PictureLineWidth(double scale) {
  return std::max<int32_t>(1, int32_t(std::lround(scale)));
}

std::string PictureSummary(const PictureLayout& layout) {
  char text[160];
  std::snprintf(text, sizeof text, "size %dx%d (picture %dx%d%s, k %g, S %d)",
                int(layout.outerWidth), int(layout.outerHeight), int(layout.width),
                int(layout.height),
                layout.supersample > 1 ? (" drawn " + std::to_string(layout.supersample) + "x").c_str()
                                       : "",
                layout.scale, int(layout.captureSide));
  return text;
}

bool PictureFitsLimits(const PictureLayout& layout, const PictureLimits& limits,
                       std::string* error) {
  const std::string drawn =
      std::to_string(layout.drawnWidth) + "x" + std::to_string(layout.drawnHeight);
  const std::string outer =
      std::to_string(layout.outerWidth) + "x" + std::to_string(layout.outerHeight);
  if (layout.captureSide > limits.maxTexture) {
    *error = "a " + drawn + " picture needs a " + std::to_string(layout.captureSide) +
             "-pixel capture texture, above this GL driver's GL_MAX_TEXTURE_SIZE of " +
             std::to_string(limits.maxTexture);
    return false;
  }
  const int32_t widest = std::max(layout.drawnWidth, layout.outerWidth);
  const int32_t tallest = std::max(layout.drawnHeight, layout.outerHeight);
  if (widest > limits.maxViewportWidth || tallest > limits.maxViewportHeight) {
    *error = "a " + (widest == layout.outerWidth && tallest == layout.outerHeight ? outer : drawn) +
             " frame is larger than this GL driver's GL_MAX_VIEWPORT_DIMS of " +
             std::to_string(limits.maxViewportWidth) + "x" +
             std::to_string(limits.maxViewportHeight);
    return false;
  }
  // Bars and supersampling draw into a framebuffer object of the drawn size.
  if (!layout.DrawsTheWholeFrame() &&
      std::max(layout.drawnWidth, layout.drawnHeight) > limits.maxRenderbuffer) {
    *error = "a " + drawn + " picture is larger than this GL driver's GL_MAX_RENDERBUFFER_SIZE of " +
             std::to_string(limits.maxRenderbuffer);
    return false;
  }
  return true;
}
