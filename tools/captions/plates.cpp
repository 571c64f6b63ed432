// plates.cpp — the caption list reader and the plate layout.
#include "tools/captions/plates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Turns the caption list into a sheet of fonts, styles and plates, then lays each plate's text out
// and draws it. The parser works line by line, carrying one running style that is copied into each
// plate as it is defined, so the order of style, font and plate lines matters. Rendering takes a
// plate from that sheet with the loaded fonts, fits the text size to the width and height limits,
// draws the letters into a scratch picture and merges them, with an optional blurred halo, into
// the target.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool ReadNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The end check refuses trailing characters, so "12px" fails, and isfinite refuses the "inf" and
  // "nan" that strtod accepts. On failure out keeps its old value.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Each row ties a setting's name to a PlateStyle member and its inclusive range, so the parser
// looks up, checks and stores every setting through the same code.
struct StyleKey {
  const char* name;
  double PlateStyle::*field;
  double min, max;
};
const StyleKey kStyleKeys[] = {
    {"centre", &PlateStyle::centre, 0, 1},           {"height", &PlateStyle::blockHeight, 0.05, 1},
    {"width", &PlateStyle::maxWidth, 0.05, 1},       {"size", &PlateStyle::maxSize, 0.01, 1},
    {"spacing", &PlateStyle::lineSpacing, 0.5, 3},   {"glow", &PlateStyle::glowRadius, 0, 0.2},
    {"glowlevel", &PlateStyle::glowLevel, 0, 1},
};

// Three box blurs of one radius approximate a Gaussian; the picture's edge counts as black.
void BoxBlur(std::vector<float>& v, int w, int h, int r) {
  // Rows are blurred from v into tmp, then columns from tmp back into v. The running sum still
  // subtracts samples it has already passed, so the result can't be written over its own input.
  std::vector<float> tmp(v.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      float sum = 0;
      for (int x = -r; x <= r; ++x) sum += x >= 0 && x < w ? v[y * w + x] : 0.0f;
      for (int x = 0; x < w; ++x) {
        // The divisor stays at the full window width near the edges, which is what makes the
        // outside count as black. With r 2, moving from x 2 to x 3 drops sample 0 and adds sample
        // 5.
        tmp[y * w + x] = sum / (2 * r + 1);
        int out = x - r, in = x + r + 1;
        if (out >= 0) sum -= v[y * w + out];
        if (in < w) sum += v[y * w + in];
      }
    }
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int y = -r; y <= r; ++y) sum += y >= 0 && y < h ? tmp[y * w + x] : 0.0f;
      for (int y = 0; y < h; ++y) {
        v[y * w + x] = sum / (2 * r + 1);
        int out = y - r, in = y + r + 1;
        if (out >= 0) sum -= tmp[out * w + x];
        if (in < h) sum += tmp[in * w + x];
      }
    }
  }
}

}  // namespace

std::string PlateSheetParse(const std::string& text, PlateSheet& out) {
  PlateSheet sheet;
  PlateStyle style;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // Captures lineNo by reference, so the message carries the line being read when it is called;
  // blank and comment lines count too.
  auto fail = [&lineNo](const std::string& what) {
    return "line " + std::to_string(lineNo) + ": " + what;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string cmd;
    words >> cmd;
    if (cmd == "size") {
      double v;
      std::string w;
      words >> w;
      // ReadNumber comes first because v is unset until it succeeds. The size applies to the whole
      // sheet wherever its line stands, and the last one wins.
      if (!ReadNumber(w, v) || v < 16 || v > 4096 || v != std::floor(v))
        return fail("size takes a whole number of pixels, 16..4096");
      sheet.size = static_cast<int>(v);
    } else if (cmd == "font") {
      PlateFont f;
      words >> f.name >> f.path;
      std::string extra;
      if (f.name.empty() || f.path.empty() || (words >> extra))
        return fail("font takes a name and a file");
      sheet.fonts.push_back(f);
    } else if (cmd == "style") {
      std::string w;
      while (words >> w) {
        size_t eq = w.find('=');
        std::string key = w.substr(0, eq);
        auto k = std::find_if(std::begin(kStyleKeys), std::end(kStyleKeys),
                              [&](const StyleKey& s) { return key == s.name; });
        double v;
        // A word without "=" must be refused before the value is cut out below, since eq + 1 would
        // wrap to 0 and take the whole word as the value.
        if (eq == std::string::npos || k == std::end(kStyleKeys))
          return fail("unknown style setting \"" + w + "\"");
        if (!ReadNumber(w.substr(eq + 1), v) || v < k->min || v > k->max)
          return fail("style " + key + " needs a number in " + std::to_string(k->min) + ".." +
                      std::to_string(k->max));
        // Settings not named on this line keep what earlier style lines gave them; nothing returns
        // to the defaults.
        style.*(k->field) = v;
      }
    } else if (cmd == "plate") {
      Plate p;
      std::string fontName;
      words >> p.name >> fontName;
      auto f = std::find_if(sheet.fonts.begin(), sheet.fonts.end(),
                            [&](const PlateFont& pf) { return pf.name == fontName; });
      // The font search has only seen fonts listed above this line, so a font must come before the
      // plates that use it.
      if (p.name.empty() || fontName.empty()) return fail("plate takes a name, a font and text");
      if (f == sheet.fonts.end()) return fail("no font \"" + fontName + "\"");
      for (const Plate& other : sheet.plates)
        if (other.name == p.name) return fail("plate " + p.name + " defined twice");
      p.font = static_cast<int>(f - sheet.fonts.begin());
      // What the two reads left is the caption itself, spaces included: " Hello | World" becomes
      // the lines "Hello" and "World".
      std::string rest;
      std::getline(words, rest);
      std::istringstream parts(rest);
      std::string part;
      while (std::getline(parts, part, '|')) p.lines.push_back(Trim(part));
      // A plate without text yields no parts, which any_of alone would let through; "A||B" is
      // caught by its blank middle part.
      if (p.lines.empty() ||
          std::any_of(p.lines.begin(), p.lines.end(), [](const std::string& l) { return l.empty(); }))
        return fail("plate " + p.name + " has an empty line");
      p.style = style;
      sheet.plates.push_back(p);
    } else {
      return fail("unknown command \"" + cmd + "\"");
    }
  }
  if (sheet.plates.empty()) return "the list names no plates";
  // The caller's sheet is replaced only here, so a failed parse leaves it untouched.
  out = sheet;
  return "";
}

void PlateDrawText(const std::vector<std::string>& lines, const Font& font, const PlateStyle& style,
                   Picture& grey) {
  if (lines.empty()) return;
  const double w = grey.width, h = grey.height;
  // The largest size at which every line fits the width and the block fits the height.
  double px = style.maxSize * h;
  for (const std::string& line : lines) {
    double lw = FontLineWidth(font, line, px);
    // On a 512 pixel side with the default style, px starts at 102.4 and the limit is 440.32; a
    // line measuring 550.4 scales px by 0.8 to 81.92. Later lines are measured at the reduced
    // size, so px only shrinks.
    if (lw > style.maxWidth * w) px *= style.maxWidth * w / lw;
  }
  FontMetrics m = FontMetricsAt(font, px);
  double pitch = (m.ascent - m.descent) * style.lineSpacing;
  double block = pitch * (lines.size() - 1) + (m.ascent - m.descent);
  if (block > style.blockHeight * h) {
    // Metrics, pitch and block all depend on px and must be taken again after it changes, or the
    // block would be centred by its old height.
    px *= style.blockHeight * h / block;
    m = FontMetricsAt(font, px);
    pitch = (m.ascent - m.descent) * style.lineSpacing;
    block = pitch * (lines.size() - 1) + (m.ascent - m.descent);
  }
  // The letters get their own picture so that the blur spreads only them and not what grey already
  // holds.
  Picture text;
  PictureCreate(text, grey.width, grey.height, 1);
  double top = style.centre * h - block / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    double lw = FontLineWidth(font, lines[i], px);
    FontDrawLine(font, lines[i], px, (w - lw) / 2, top + m.ascent + pitch * i, 255, text);
  }
  // Three passes each reach r pixels further, so a third of the radius is used for each: 0.03 of
  // 512 gives 5.12, rounded to 5.
  int r = static_cast<int>(std::lround(style.glowRadius * w / 3.0));
  std::vector<float> glow;
  if (r > 0 && style.glowLevel > 0) {
    glow.assign(text.pixels.begin(), text.pixels.end());
    BoxBlur(glow, text.width, text.height, r);
  }
  for (size_t i = 0; i < grey.pixels.size(); ++i) {
    double v = text.pixels[i];
    // The halo is doubled and then capped, which keeps the cast to a byte in range: a blurred 100
    // at level 1 gives 200, while 150 stops at 255. Taking the maximum keeps the letters at least
    // as bright as drawn.
    if (!glow.empty()) v = std::max(v, std::min(255.0, glow[i] * style.glowLevel * 2.0));
    grey.pixels[i] = std::max(grey.pixels[i], static_cast<uint8_t>(std::lround(v)));
  }
}

Picture PlateRender(const PlateSheet& sheet, const Plate& plate, const std::vector<Font>& fonts) {
  Picture grey;
  PictureCreate(grey, sheet.size, sheet.size, 1);
  PlateDrawText(plate.lines, fonts[plate.font], plate.style, grey);
  return grey;
}
