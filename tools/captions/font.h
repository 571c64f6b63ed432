// font.h — TrueType text drawn into grey pictures with stb_truetype, anti-aliased, kerned and
// placed with sub-pixel precision.
#pragma once
#include <string>
#include <vector>

#include "tools/captions/picture.h"

struct Font {
  std::vector<unsigned char> data;
  std::vector<unsigned char> info;  // stbtt_fontinfo, kept opaque so callers need no stb header
};

std::string FontLoad(const std::string& path, Font& f);
void FontFree(Font& f);

struct FontMetrics {
  double ascent, descent, lineGap;  // pixels at the size asked for; descent is negative
};
FontMetrics FontMetricsAt(const Font& f, double pixelHeight);

// Width in pixels of one line of UTF-8 text at the given pixel height.
double FontLineWidth(const Font& f, const std::string& text, double pixelHeight);

// Draws one line with its left end at x and its baseline at y into a grey picture, keeping the
// brighter of the old pixel and the glyph's coverage times level (0..255).
void FontDrawLine(const Font& f, const std::string& text, double pixelHeight, double x, double y,
                  int level, Picture& grey);
