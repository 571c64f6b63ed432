// canvas.cpp — pixel-level drawing on RGB pictures.
#include "tools/pictures/canvas.h"

#include <algorithm>
#include <cmath>

namespace {

void Put(Picture& rgb, int x, int y, Colour c, double alpha) {
  if (x < 0 || y < 0 || x >= rgb.width || y >= rgb.height) return;
  uint8_t* p = PicturePixel(rgb, x, y);
  const uint8_t src[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k)
    p[k] = static_cast<uint8_t>(std::lround(p[k] + (src[k] - p[k]) * std::clamp(alpha, 0.0, 1.0)));
}

}  // namespace

void CanvasFill(Picture& rgb, int x0, int y0, int x1, int y1, Colour c) {
  CanvasBlend(rgb, x0, y0, x1, y1, c, 1.0);
}

void CanvasBlend(Picture& rgb, int x0, int y0, int x1, int y1, Colour c, double alpha) {
  for (int y = std::max(0, y0); y < std::min(rgb.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(rgb.width, x1); ++x) Put(rgb, x, y, c, alpha);
}

void CanvasLine(Picture& rgb, double x0, double y0, double x1, double y1, Colour c) {
  double dx = x1 - x0, dy = y1 - y0;
  // The extra step keeps points less than a pixel apart, so no gaps appear, and gives a
  // zero-length line steps = 1 instead of a division by zero.
  int steps = static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))) + 1;
  for (int i = 0; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps;
    Put(rgb, static_cast<int>(std::lround(x0 + dx * t)), static_cast<int>(std::lround(y0 + dy * t)),
        c, 1.0);
  }
}

void CanvasText(Picture& rgb, const Font& font, const std::string& text, double pixelHeight,
                double x, double y, Colour c) {
  Picture mask;
  PictureCreate(mask, rgb.width, rgb.height, 1);
  // The mask's level becomes the alpha below, so partly covered pixels mix with the background.
  FontDrawLine(font, text, pixelHeight, x, y, 255, mask);
  for (int py = 0; py < rgb.height; ++py)
    for (int px = 0; px < rgb.width; ++px) {
      uint8_t m = *PicturePixel(mask, px, py);
      if (m) Put(rgb, px, py, c, m / 255.0);
    }
}

void CanvasPicture(Picture& rgb, const Picture& src, int x, int y, int w, int h) {
  for (int ty = 0; ty < h; ++ty) {
    // Neighbouring boxes meet without overlap: 100 source rows drawn 30 high give rows 3 to 5 for
    // ty = 1. When enlarging, the max keeps one row in the box, so n cannot stay 0.
    int sy0 = ty * src.height / h, sy1 = std::max(sy0 + 1, (ty + 1) * src.height / h);
    for (int tx = 0; tx < w; ++tx) {
      int sx0 = tx * src.width / w, sx1 = std::max(sx0 + 1, (tx + 1) * src.width / w);
      double sum[3] = {0, 0, 0};
      int n = 0;
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx, ++n) {
          const uint8_t* p = PicturePixel(src, sx, sy);
          for (int k = 0; k < 3; ++k) sum[k] += p[src.channels >= 3 ? k : 0];
        }
      Colour c{static_cast<uint8_t>(std::lround(sum[0] / n)), static_cast<uint8_t>(std::lround(sum[1] / n)),
               static_cast<uint8_t>(std::lround(sum[2] / n))};
      Put(rgb, x + tx, y + ty, c, 1.0);
    }
  }
}
