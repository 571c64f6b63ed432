// canvas.h — the little drawing the asset tools need for their charts and sheets: filled
// rectangles, lines, text and scaled copies of pictures on an RGB picture.
#pragma once
#include <cstdint>
#include <string>

#include "tools/captions/font.h"
#include "tools/captions/picture.h"

struct Colour {
  uint8_t r, g, b;
};

void CanvasFill(Picture& rgb, int x0, int y0, int x1, int y1, Colour c);  // [x0, x1) x [y0, y1)
void CanvasBlend(Picture& rgb, int x0, int y0, int x1, int y1, Colour c, double alpha);
void CanvasLine(Picture& rgb, double x0, double y0, double x1, double y1, Colour c);
// Text with its left end at x and its baseline at y, in colour c.
void CanvasText(Picture& rgb, const Font& font, const std::string& text, double pixelHeight,
                double x, double y, Colour c);
// Copies src (grey or RGB) scaled to w x h at (x, y), averaging the source pixels each target
// pixel covers.
void CanvasPicture(Picture& rgb, const Picture& src, int x, int y, int w, int h);
