// font.cpp — stb_truetype glue.
#include "tools/captions/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Loads a TrueType font through stb_truetype, then measures and draws single lines of text with
// it. Font keeps the file's bytes and, in a plain byte buffer, the library's stbtt_fontinfo, which
// Info casts back. That struct points into the file's bytes, so they must stay in place while it
// is used, and FontLoad must succeed before any measuring or drawing. Measuring and drawing decode
// the text alike and advance by the same widths and kerning, so a measured width matches where the
// pen ends.
stbtt_fontinfo* Info(const Font& f) {
  return reinterpret_cast<stbtt_fontinfo*>(const_cast<unsigned char*>(f.info.data()));
}

// Decodes UTF-8; a malformed byte stands for itself so nothing is silently dropped.
std::vector<int> Codepoints(const std::string& text) {
  std::vector<int> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    // The lead byte gives the number of continuation bytes, and the mask below strips its length
    // bits. E2 82 AC has extra 2 and mask 0x0F, so cp goes 2, 130, 8364 (U+20AC).
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    int cp = extra == 0 ? c : c & (0x3F >> extra);
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool ok = i + extra < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char d = text[i + k];
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Only the lead byte is consumed, so the bytes after it are decoded afresh: C3 41 yields C3,
    // then 41.
    if (!ok) {
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

}  // namespace

std::string FontLoad(const std::string& path, Font& f) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + ": cannot open the font";
  f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  f.info.assign(sizeof(stbtt_fontinfo), 0);
  int offset = stbtt_GetFontOffsetForIndex(f.data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(Info(f), f.data.data(), offset)) {
    FontFree(f);
    return path + ": not a TrueType font";
  }
  return "";
}

void FontFree(Font& f) { f = Font{}; }

// The scale maps ascent minus descent to pixelHeight. With ascent 1500, descent -500 and height 20
// it is 0.01, giving 15 and -5; descent keeps its sign.
FontMetrics FontMetricsAt(const Font& f, double pixelHeight) {
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(Info(f), &ascent, &descent, &gap);
  double scale = stbtt_ScaleForPixelHeight(Info(f), static_cast<float>(pixelHeight));
  return FontMetrics{ascent * scale, descent * scale, gap * scale};
}

double FontLineWidth(const Font& f, const std::string& text, double pixelHeight) {
  stbtt_fontinfo* info = Info(f);
  double scale = stbtt_ScaleForPixelHeight(info, static_cast<float>(pixelHeight));
  std::vector<int> cps = Codepoints(text);
  double width = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    int advance, lsb;
    stbtt_GetCodepointHMetrics(info, cps[i], &advance, &lsb);
    width += advance * scale;
    // Kerning belongs to a pair, so the last character adds none.
    if (i + 1 < cps.size()) width += stbtt_GetCodepointKernAdvance(info, cps[i], cps[i + 1]) * scale;
  }
  return width;
}

void FontDrawLine(const Font& f, const std::string& text, double pixelHeight, double x, double y,
                  int level, Picture& grey) {
  stbtt_fontinfo* info = Info(f);
  float scale = stbtt_ScaleForPixelHeight(info, static_cast<float>(pixelHeight));
  std::vector<int> cps = Codepoints(text);
  double pen = x;
  // Here y is the baseline. Floor keeps the subpixel shift in 0..1 for negative positions too:
  // -0.3 splits into -1 and 0.7.
  int baseline = static_cast<int>(std::floor(y));
  float shiftY = static_cast<float>(y - baseline);
  std::vector<unsigned char> glyph;
  for (size_t i = 0; i < cps.size(); ++i) {
    int penInt = static_cast<int>(std::floor(pen));
    float shiftX = static_cast<float>(pen - penInt);
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBoxSubpixel(info, cps[i], scale, scale, shiftX, shiftY, &x0, &y0, &x1,
                                        &y1);
    int w = x1 - x0, h = y1 - y0;
    // A blank such as a space has an empty box; it draws nothing but still moves the pen below.
    if (w > 0 && h > 0) {
      glyph.assign(static_cast<size_t>(w) * h, 0);
      stbtt_MakeCodepointBitmapSubpixel(info, glyph.data(), w, h, w, scale, scale, shiftX, shiftY,
                                        cps[i]);
      for (int gy = 0; gy < h; ++gy) {
        int py = baseline + y0 + gy;
        if (py < 0 || py >= grey.height) continue;
        for (int gx = 0; gx < w; ++gx) {
          int px = penInt + x0 + gx;
          if (px < 0 || px >= grey.width) continue;
          // Coverage is scaled by level, which must stay within 0..255 to fit the byte: 200 at
          // level 128 gives 25600 / 255 = 100.
          uint8_t v = static_cast<uint8_t>(glyph[static_cast<size_t>(gy) * w + gx] * level / 255);
          // The larger value is kept, so a glyph's faint edge cannot darken a neighbour it
          // overlaps.
          uint8_t* dst = PicturePixel(grey, px, py);
          *dst = std::max(*dst, v);
        }
      }
    }
    int advance, lsb;
    stbtt_GetCodepointHMetrics(info, cps[i], &advance, &lsb);
    pen += advance * scale;
    if (i + 1 < cps.size()) pen += stbtt_GetCodepointKernAdvance(info, cps[i], cps[i + 1]) * scale;
  }
}
