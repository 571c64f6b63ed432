// charts.cpp — contact sheet and soundtrack chart.
#include "tools/pictures/charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/music/music_spectrum.h"
#include "tools/pictures/canvas.h"

namespace {

// Builds two kinds of finished RGB picture on the canvas routines: a grid of scaled, labelled
// pictures, and a sound's waveform above a spectrum bin's readings, both on one time axis. The
// scene spans parsed from the schedule text become the shaded bands behind both plots. Drawing
// order matters because nothing is layered: background first, then bands, then curves, and last
// the axes and their labels.
const Colour kBackground{24, 18, 18};
const Colour kText{230, 220, 210};
const Colour kWave{226, 140, 80};
const Colour kBin{120, 200, 255};
const Colour kThreshold{255, 70, 60};
const Colour kBands[2] = {{60, 40, 36}, {40, 30, 44}};

// The format must take exactly one double; snprintf cuts a longer result to 63 characters.
std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

Picture ChartSheet(const std::vector<Picture>& pictures, const std::vector<std::string>& labels,
                   int columns, int cell, const Font& font) {
  const int pad = 10, labelHeight = 22;
  // Rounds up so a part-filled last row still gets space: 7 pictures in 3 columns make 9 / 3 = 3
  // rows. Columns must be positive, and labels needs an entry for each picture.
  int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
  Picture out;
  PictureCreate(out, pad + columns * (cell + pad), pad + rows * (cell + labelHeight + pad), 3);
  CanvasFill(out, 0, 0, out.width, out.height, kBackground);
  for (size_t i = 0; i < pictures.size(); ++i) {
    int x = pad + static_cast<int>(i % columns) * (cell + pad);
    int y = pad + static_cast<int>(i / columns) * (cell + labelHeight + pad);
    const Picture& p = pictures[i];
    // Keep the picture's proportions inside the square cell.
    int w = cell, h = cell;
    // Only the shorter side shrinks: 400x300 in a cell of 160 becomes 160x120, and the centring
    // below moves it down by 20.
    if (p.width > p.height) h = cell * p.height / p.width;
    if (p.height > p.width) w = cell * p.width / p.height;
    CanvasPicture(out, p, x + (cell - w) / 2, y + (cell - h) / 2, w, h);
    std::string label = labels[i] + "  " + std::to_string(p.width) + "x" + std::to_string(p.height);
    CanvasText(out, font, label, 15, x + 2, y + cell + 16, kText);
  }
  return out;
}

// Takes the name from the first field and the times from the third and fourth; the second is read
// but not kept. On a short line it returns at once, leaving the spans read so far in out.
std::string ChartReadScenes(const std::string& scriptText, std::vector<SceneSpan>& out) {
  std::istringstream in(scriptText);
  std::string line;
  int lineNo = 0;
  out.clear();
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 7, "@scene ") != 0) continue;
    std::vector<std::string> f;
    size_t at = 7;
    while (f.size() < 4) {
      // A field counts only when a blank follows it, so the end time must have something after it,
      // if only a blank. Two blanks in a row yield an empty field.
      size_t blank = line.find(' ', at);
      if (blank == std::string::npos) return "line " + std::to_string(lineNo) + ": too few fields";
      f.push_back(line.substr(at, blank - at));
      at = blank + 1;
    }
    SceneSpan s;
    s.name = f[0];
    s.start = std::atoi(f[2].c_str());
    s.end = std::atoi(f[3].c_str());
    out.push_back(s);
  }
  return out.empty() ? "no @scene lines" : "";
}

Picture ChartSoundtrack(const std::vector<float>& left, const std::vector<float>& right, int rate,
                        const std::vector<SceneSpan>& scenes, int bin, double threshold,
                        const Font& font) {
  const int width = 1800, height = 780;
  const int x0 = 80, x1 = width - 30;
  const int waveTop = 90, waveBottom = 360, binTop = 420, binBottom = 720;
  // Divides every time position below, so the sound must not be empty; right must be at least as
  // long as left.
  const double seconds = left.size() / static_cast<double>(rate);
  const double binMax = 0.05;
  // Time 0 falls on x0 and the end of the sound on x1: 50 s into a 100 s sound is 80 + 1690 / 2 =
  // 925.
  auto X = [&](double s) { return x0 + (x1 - x0) * s / seconds; };
  Picture out;
  PictureCreate(out, width, height, 3);
  CanvasFill(out, 0, 0, width, height, kBackground);

  for (size_t i = 0; i < scenes.size(); ++i) {
    const SceneSpan& s = scenes[i];
    int a = static_cast<int>(std::lround(X(s.start / 1000.0)));
    int b = static_cast<int>(std::lround(X(s.end / 1000.0)));
    CanvasFill(out, a, waveTop, b, waveBottom, kBands[i % 2]);
    CanvasFill(out, a, binTop, b, binBottom, kBands[i % 2]);
    // "Scene11" is shown as "11"; a name without the prefix stays whole.
    std::string label = s.name.compare(0, 5, "Scene") == 0 ? s.name.substr(5) : s.name;
    // Odd scenes sit 14 pixels higher, which keeps the labels of narrow neighbours apart.
    CanvasText(out, font, label, 15, a + 2, waveTop - 6 - (i % 2) * 14, kText);
  }
  CanvasText(out, font, "Soundtrack: waveform (mono mix) with the scene spans of the schedule "
             "(scene numbers above the bands)", 20, x0, 34, kText);

  // Waveform: the range of the mono mix within each column.
  int columns = x1 - x0;
  double mid = (waveTop + waveBottom) / 2.0, half = (waveBottom - waveTop) / 2.0;
  for (int c = 0; c < columns; ++c) {
    size_t a = static_cast<size_t>(left.size() * static_cast<double>(c) / columns);
    size_t b = static_cast<size_t>(left.size() * static_cast<double>(c + 1) / columns);
    // Starting at 0 makes each stroke touch the centre line, and leaves a dot there when a short
    // sound gives a column no samples.
    float lo = 0, hi = 0;
    for (size_t i = a; i < b; ++i) {
      float m = 0.5f * (left[i] + right[i]);
      lo = std::min(lo, m);
      hi = std::max(hi, m);
    }
    CanvasLine(out, x0 + c, mid - hi * half, x0 + c, mid - lo * half, kWave);
  }

  // The analyser's bin once per 60 Hz frame, the highest reading within each column.
  MusicSpectrum spectrum;
  std::vector<double> peak(columns, 0.0);
  // If the analyser cannot be created, peak stays at 0 and the chart is still drawn, without the
  // bin's strokes.
  if (MusicSpectrumCreate(&spectrum)) {
    float bins[SpectrumBins];
    for (int f = 0; f * 1000.0 / 60.0 <= seconds * 1000.0; ++f) {
      long end = static_cast<long>(f * rate / 60.0);
      MusicSpectrumComputeEndingAt(&spectrum, left.data(), right.data(), left.size(), end, bins);
      // A frame exactly at the end maps to x1, one past the last column, hence the min.
      int c = std::min(columns - 1, static_cast<int>(X(f / 60.0)) - x0);
      peak[c] = std::max(peak[c], static_cast<double>(bins[bin]));
    }
    MusicSpectrumFree(&spectrum);
  }
  // Readings above binMax are drawn at the top of the plot. The threshold 0.013 lands at 720 - 300
  // * 0.26 = 642.
  auto Y = [&](double v) { return binBottom - (binBottom - binTop) * std::min(v, binMax) / binMax; };
  for (int c = 0; c < columns; ++c)
    if (peak[c] > 0) CanvasLine(out, x0 + c, binBottom, x0 + c, Y(peak[c]), kBin);
  for (int x = x0; x < x1; x += 12) CanvasLine(out, x, Y(threshold), x + 6, Y(threshold), kThreshold);
  double hz = bin * 44100.0 / 1024.0;
  CanvasText(out, font,
             "Spectrum bin " + std::to_string(bin) + " (" + Format("%.0f", hz) +
                 " Hz), highest reading per column at 60 frames a second; dashed: " +
                 Format("%.3f", threshold) + ", above which the flare stream races",
             20, x0, binTop - 14, kText);
  // The small margin keeps the 0.05 label even if the repeated additions round slightly upwards.
  for (double v = 0; v <= binMax + 1e-9; v += 0.01)
    CanvasText(out, font, Format("%.2f", v), 14, 20, Y(v) + 5, kText);
  for (int s = 0; s <= static_cast<int>(seconds); s += 10) {
    CanvasLine(out, X(s), binBottom, X(s), binBottom + 6, kText);
    CanvasText(out, font, std::to_string(s) + " s", 14, X(s) - 10, binBottom + 24, kText);
  }
  CanvasLine(out, x0, waveBottom, x1, waveBottom, kText);
  CanvasLine(out, x0, binBottom, x1, binBottom, kText);
  return out;
}
