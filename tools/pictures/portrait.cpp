// portrait.cpp — mask and title pictures.
#include "tools/pictures/portrait.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/captions/plates.h"

namespace {

// Computes a soft oval mask and a title picture pixel by pixel, both shaped by the same smooth
// ramp from 0 at e0 to 1 at e1. The two edges must differ, since their distance is a divisor. The
// title picture draws its text twice through the plate code, once as letters and once as a wider
// halo that serves only to darken the motif.
double SmoothStep(double e0, double e1, double x) {
  double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Trims blanks around each part and drops empty parts, so "ONE | TWO||" gives just "ONE" and
// "TWO".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line, '|')) {
    size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
    if (a != std::string::npos) lines.push_back(line.substr(a, b - a + 1));
  }
  return lines;
}

}  // namespace

Picture PortraitMask(int size, const OvalMask& oval) {
  Picture p;
  PictureCreate(p, size, size, 1);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double u = ((x + 0.5) / size - oval.cx) / oval.rx;
      double v = ((y + 0.5) / size - oval.cy) / oval.ry;
      double r = std::sqrt(u * u + v * v);
      // With softness 0.25 the ramp runs from r = 0.75 to 1, so r = 0.875 gives 0.5 and a byte of
      // 128. A softness above 1 leaves even the centre below white.
      double a = 1.0 - SmoothStep(1.0 - oval.softness, 1.0, r);
      *PicturePixel(p, x, y) = static_cast<uint8_t>(std::lround(a * 255.0));
    }
  return p;
}

Picture TitlePicture(const Picture& motif, const Font& font, const std::string& title) {
  const int w = motif.width, h = motif.height;
  PlateStyle letters;
  letters.centre = 0.40;
  letters.blockHeight = 0.42;
  letters.maxWidth = 0.8;
  letters.maxSize = 0.2;
  letters.glowRadius = 0.02;
  letters.glowLevel = 0.5;
  PlateStyle shadow = letters;
  shadow.glowRadius = 0.06;
  shadow.glowLevel = 1.0;
  Picture text, halo;
  PictureCreate(text, w, h, 1);
  PictureCreate(halo, w, h, 1);
  std::vector<std::string> lines = SplitLines(title);
  PlateDrawText(lines, font, letters, text);
  PlateDrawText(lines, font, shadow, halo);
  Picture out;
  PictureCreate(out, w, h, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double u = (x + 0.5) / w * 2.0 - 1.0, v = (y + 0.5) / h * 2.0 - 1.0;
      // Each axis is scaled by its own side, so on an oblong picture the fade is an ellipse.
      double rim = 1.0 - SmoothStep(0.55, 0.98, std::sqrt(u * u + v * v));
      // A full halo leaves a fifth of the motif's brightness: 200 becomes 40.
      double dark = 1.0 - 0.8 * *PicturePixel(halo, x, y) / 255.0;
      double t = *PicturePixel(text, x, y) / 255.0;
      const uint8_t* m = PicturePixel(motif, x, y);
      uint8_t* o = PicturePixel(out, x, y);
      for (int k = 0; k < 3; ++k) {
        // The min lets a grey motif supply its single channel for all three colours.
        double c = m[std::min(k, motif.channels - 1)] * rim * dark;
        o[k] = static_cast<uint8_t>(std::lround(c + (255.0 - c) * t));
      }
    }
  return out;
}
