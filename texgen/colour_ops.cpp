// colour_ops.cpp — combine operations (codes 10 ... 17), colour operations (20 ... 26) and the
// HSV colour model they share.
//
// Arithmetic between the rounding points runs in long double (80-bit on x86); values are
// rounded to single precision exactly where the generator keeps a single, because recipes
// must give the same pixels on every run and every machine.
#include "texgen/colour_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "texgen/layers.h"
#include "texgen/row_bands.h"
#include "texgen/wide_loops.h"

namespace {

using Ext = long double;

inline float single(Ext v) { return static_cast<float>(v); }

inline uint8_t low8(int64_t v) { return static_cast<uint8_t>(v & 0xFF); }

// 255 from 255 up, 0 from 0 down, the truncated value in between. NaN (0 * inf from an
// overflowing weight) lands on 0 like any other invalid conversion.
inline uint8_t clampChannel(float v) {
  if (v >= 255.0f) return 255;
  if (v <= 0.0f) return 0;
  return low8(truncateToInt(v));
}

// Round to nearest, ties to even (the FPU's default rounding mode).
inline int64_t roundEven(Ext v) { return truncateToInt(std::nearbyint(v)); }

// truncateToInt(weight * channel) without extended arithmetic, so the loop can be built wide: a
// single's 24 bits times 8 are exact in double, and out of range or NaN it gives INT64_MIN too.
inline int64_t truncateProduct(float weight, uint8_t channel) {
  const double v = static_cast<double>(weight) * channel;
  return std::fabs(v) < 9223372036854775808.0 ? static_cast<int64_t>(v) : INT64_MIN;
}

// Applies f(a, b) to every channel of every pixel of srcA and srcB and writes dst. Reading
// and writing the same pixel index at once makes any of the three layers the same safely.
template <typename F>
void combineChannels(int srcA, int srcB, int dst, F f) {
  const size_t bytes = layerBytes();
  const uint8_t* a = layers[srcA].data();
  const uint8_t* b = layers[srcB].data();
  uint8_t* out = layers[dst].data();
  for (size_t i = 0; i < bytes; ++i) out[i] = f(a[i], b[i]);
}

template <typename F>
TEX_WIDE_LOOPS void combineSpan(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, F f) {
  for (size_t i = 0; i < n; ++i) out[i] = f(a[i], b[i]);
}

// combineChannels for an f written in plain double and single arithmetic: the loop is built
// for SSE2 and AVX2 and the rows are shared between two threads (each byte depends on the
// same byte of the sources only).
template <typename F>
void combineChannelsWide(int srcA, int srcB, int dst, F f) {
  const size_t rowBytes = static_cast<size_t>(layerWidth) * 3;
  const uint8_t* a = layers[srcA].data();
  const uint8_t* b = layers[srcB].data();
  uint8_t* out = layers[dst].data();
  forRowBands(layerHeight, [&](int32_t y0, int32_t y1) {
    const size_t start = y0 * rowBytes;
    combineSpan(a + start, b + start, out + start, (y1 - y0) * rowBytes, f);
  });
}

// clampChannel of a finite single, in single arithmetic only.
inline uint8_t clampFinite(float v) {
  return v >= 255.0f ? 255 : (v <= 0.0f ? 0 : static_cast<uint8_t>(static_cast<int32_t>(v)));
}

// True when weightA * a + weightB * b is exact in double for every pair of channel values:
// each product is a multiple of the smaller weight's last place and has at most 32 bits,
// and if the largest sum stays below 2^52 of those places the sum is exact as well. The
// extended sum is then exact too, so rounding it once to single gives the same value.
bool weightedSumsExact(float weightA, float weightB) {
  if (!std::isfinite(weightA) || !std::isfinite(weightB)) return false;
  double place = INFINITY;
  for (float w : {weightA, weightB}) {
    if (w == 0.0f) continue;
    int exponent;
    std::frexp(w, &exponent);
    place = std::min(place, std::ldexp(1.0, std::max(exponent - 24, -149)));
  }
  const double largest = 255.0 * (std::fabs(static_cast<double>(weightA)) + std::fabs(static_cast<double>(weightB)));
  // One bit of margin for the rounding of largest itself.
  return largest <= std::ldexp(place, 52);
}

// Maps every channel value of src through its channel's table into dst.
void applyTables(int src, int dst, const uint8_t table[3][256]) {
  const size_t bytes = layerBytes();
  const uint8_t* in = layers[src].data();
  uint8_t* out = layers[dst].data();
  for (size_t i = 0; i < bytes; i += 3) {
    out[i] = table[0][in[i]];
    out[i + 1] = table[1][in[i + 1]];
    out[i + 2] = table[2][in[i + 2]];
  }
}

// Hue into 0 <= h < 360. The stepwise wrap by 360 in single precision is exact for every
// hue below 2^26, where it equals the remainder; the remainder also ends for hues where a
// step of 360 no longer changes the value. The last step into range is rounded to single,
// as the stepwise wrap rounds it (a hue just below 0 becomes 360 and then 0). A hue that is
// not finite has no direction; it is taken as 0.
float wrapHue(float h) {
  if (!std::isfinite(h)) return 0.0f;
  float w = h;
  if (w < 0.0f || w >= 360.0f) {
    // Within one turn either side the remainder is h itself or h - 360 (exact in single);
    // the library remainder was a tenth of an HSV remap.
    if (h > -360.0f && h < 720.0f)
      w = h < 0.0f ? h : h - 360.0f;
    else
      w = static_cast<float>(std::fmod(static_cast<Ext>(h), 360.0L));
    if (w < 0.0f) w = single(static_cast<Ext>(w) + 360.0L);
    if (w >= 360.0f) w = single(static_cast<Ext>(w) - 360.0L);
    if (w == 0.0f) w = 0.0f;  // never -0
  }
  return w;
}

// Histograms of the three channels of a layer.
void countChannels(int src, uint32_t counts[3][256]) {
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) counts[c][i] = 0;
  const size_t bytes = layerBytes();
  const uint8_t* in = layers[src].data();
  for (size_t i = 0; i < bytes; i += 3) {
    ++counts[0][in[i]];
    ++counts[1][in[i + 1]];
    ++counts[2][in[i + 2]];
  }
}

// The cumulative-histogram table of one channel: start at `start` and add k per pixel.
void cumulativeTable(const uint32_t counts[256], float start, float k, uint8_t table[256]) {
  float c = start;
  for (int i = 0; i < 256; ++i) {
    c = single(c + static_cast<Ext>(k) * counts[i]);
    table[i] = low8(roundEven(c));
  }
}

// One pixel through RGB -> HSV, the given change of h, s, v, and back. The result depends
// on the pixel's three values only, and layers repeat colours (a grey layer has at most
// 256), so each band remembers recent colours and their results in a small table indexed by
// a hash of the colour.
constexpr uint32_t RemappedSlots = 4096;  // the hash's top 12 bits
struct RemappedColour {
  uint32_t colour = 0xFFFFFFFFu;  // no colour: keys have 24 bits
  uint8_t rgb[3] = {};
};

template <typename Change>
void remapHsv(int src, int dst, Change change) {
  const uint8_t* in = layers[src].data();
  uint8_t* out = layers[dst].data();
  const size_t rowBytes = static_cast<size_t>(layerWidth) * 3;
  auto remap = [&change](const uint8_t* p, uint8_t* q) {
    Hsv hsv = rgbToHsv(p[0], p[1], p[2]);
    change(hsv);
    if (hsv.s > 1.0f) hsv.s = 1.0f;
    if (hsv.s < 0.0f) hsv.s = 0.0f;
    if (hsv.v > 255.0f) hsv.v = 255.0f;
    if (hsv.v < 0.0f) hsv.v = 0.0f;
    const RgbF rgb = hsvToRgb(hsv.h, hsv.s, hsv.v);
    q[0] = low8(truncateToInt(rgb.r));
    q[1] = low8(truncateToInt(rgb.g));
    q[2] = low8(truncateToInt(rgb.b));
  };
  forRowBands(layerHeight, [&](int32_t y0, int32_t y1) {
    std::vector<RemappedColour> recent(RemappedSlots);
    for (size_t i = y0 * rowBytes; i < y1 * rowBytes; i += 3) {
      const uint32_t colour = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
      RemappedColour& slot = recent[(colour * 2654435761u) >> 20];
      if (slot.colour != colour) {
        remap(in + i, slot.rgb);
        slot.colour = colour;
      }
      out[i] = slot.rgb[0];
      out[i + 1] = slot.rgb[1];
      out[i + 2] = slot.rgb[2];
    }
  });
}

}  // namespace

Hsv rgbToHsv(int r, int g, int b) {
  const int mx = std::max(r, std::max(g, b));
  const int mn = std::min(r, std::min(g, b));
  Hsv out;
  out.v = static_cast<float>(mx);
  out.s = mx != 0 ? single(static_cast<Ext>(mx - mn) / mx) : 0.0f;
  if (out.s == 0.0f) {
    out.h = -1.0f;
    return out;
  }
  const Ext d = mx - mn;
  float h;
  if (mx == r)
    h = single(((mx - b) - (mx - g)) / d);
  else if (mx == g)
    h = single(2.0L + ((mx - r) - (mx - b)) / d);
  else
    h = single(4.0L + ((mx - g) - (mx - r)) / d);
  out.h = wrapHue(single(static_cast<Ext>(h) * 60.0L));
  return out;
}

RgbF hsvToRgb(float h, float s, float v) {
  h = wrapHue(h);
  if (s == 0.0f) return RgbF{v, v, v};
  // 0.016666667 is slightly more than 1/60, so a hue just below 360 can land on sector 6;
  // that is the start of the circle again.
  const float hh = single(static_cast<Ext>(h) * 0.016666667L);
  const int i = static_cast<int>(hh);  // 0 <= hh <= 6
  const float f = single(static_cast<Ext>(hh) - i);
  const float p = single(v * (1.0L - s));
  const float q = single(v * (1.0L - static_cast<Ext>(s) * f));
  const float t = single(v * (1.0L - s * (1.0L - f)));
  switch (i) {
    case 1: return RgbF{q, v, p};
    case 2: return RgbF{p, v, t};
    case 3: return RgbF{p, q, v};
    case 4: return RgbF{t, p, v};
    case 5: return RgbF{v, p, q};
    default: return RgbF{v, t, p};
  }
}

void addLayers(int srcA, int srcB, int dst, float weightA, float weightB) {
  if (weightedSumsExact(weightA, weightB)) {
    const double wa = weightA, wb = weightB;
    combineChannelsWide(srcA, srcB, dst, [=](uint8_t a, uint8_t b) {
      return clampFinite(static_cast<float>(wa * a + wb * b));
    });
    return;
  }
  combineChannels(srcA, srcB, dst, [=](uint8_t a, uint8_t b) {
    return clampChannel(single(static_cast<Ext>(weightA) * a + static_cast<Ext>(weightB) * b));
  });
}

void mulLayers(int srcA, int srcB, int dst, float weightA, float weightB) {
  // 0.00392156862745 is 1/255 to the digits the factor was written with.
  const float k = single(static_cast<Ext>(weightA) * weightB * 0.00392156862745L);
  // a * b has 16 bits and k 24: the product is exact in double, rounded once to single.
  if (std::isfinite(k)) {
    const double kd = k;
    combineChannelsWide(srcA, srcB, dst, [=](uint8_t a, uint8_t b) {
      return clampFinite(static_cast<float>(static_cast<double>(a * b) * kd));
    });
    return;
  }
  combineChannels(srcA, srcB, dst, [=](uint8_t a, uint8_t b) {
    return clampChannel(single(static_cast<Ext>(a * b) * k));
  });
}

void randCombineLayers(int srcA, int srcB, int dst, float shareA, float shareB) {
  fillLayer(TexScratchLayer, 127);
  // The pattern is the same whatever ran before: the seed is fixed.
  randSeed = 45390954u;
  const Ext pixels = static_cast<Ext>(layerWidth) * layerHeight;
  const int64_t roundsA = roundEven(single(1.5L * shareA) * pixels);
  const int64_t roundsB = roundEven(single(1.5L * shareB) * pixels);
  // The draws of one pick are separate statements: the order of the random numbers is part of
  // the pattern.
  auto pick = [&](int layer, int32_t x, int32_t y) {
    writePixel(TexScratchLayer, x, y, readPixel(layer, x, y));
  };
  for (int64_t i = 0, j = 0; i < roundsA || j < roundsB;) {
    if (i < roundsA) {
      int32_t x = static_cast<int32_t>((nextRandom() >> 1) & widthMask);
      int32_t y = static_cast<int32_t>(nextRandom() & heightMask);
      pick(srcA, x, y);
      x = static_cast<int32_t>(nextRandom() & widthMask);
      y = static_cast<int32_t>((nextRandom() >> 2) & heightMask);
      pick(srcA, x, y);
      ++i;
    }
    if (j < roundsB) {
      int32_t y = static_cast<int32_t>((nextRandom() >> 1) & heightMask);
      int32_t x = static_cast<int32_t>(nextRandom() & widthMask);
      pick(srcB, x, y);
      y = static_cast<int32_t>(nextRandom() & heightMask);
      x = static_cast<int32_t>((nextRandom() >> 2) & widthMask);
      pick(srcB, x, y);
      ++j;
    }
  }
  copyLayer(TexScratchLayer, dst);
}

// The weighted products only choose; the unweighted value of the chosen layer is written,
// and a tie goes to B.
// A single times a channel value is exact in double (32 bits), so the comparisons are the
// extended ones.
void minCombineLayers(int srcA, int srcB, int dst, float weightA, float weightB) {
  const double wa = weightA, wb = weightB;
  combineChannelsWide(srcA, srcB, dst, [=](uint8_t a, uint8_t b) {
    return wa * a < wb * b ? a : b;
  });
}

void maxCombineLayers(int srcA, int srcB, int dst, float weightA, float weightB) {
  const double wa = weightA, wb = weightB;
  combineChannelsWide(srcA, srcB, dst, [=](uint8_t a, uint8_t b) {
    return wb * b < wa * a ? a : b;
  });
}

void xorLayers(int srcA, int srcB, int dst, float weightA, float weightB) {
  combineChannelsWide(srcA, srcB, dst, [=](uint8_t a, uint8_t b) {
    return low8(truncateProduct(weightA, a) ^ truncateProduct(weightB, b));
  });
}

void orLayers(int srcA, int srcB, int dst, float weightA, float weightB) {
  combineChannelsWide(srcA, srcB, dst, [=](uint8_t a, uint8_t b) {
    return low8(truncateProduct(weightA, a) | truncateProduct(weightB, b));
  });
}

void andLayers(int srcA, int srcB, int dst, float weightA, float weightB) {
  combineChannelsWide(srcA, srcB, dst, [=](uint8_t a, uint8_t b) {
    return low8(truncateProduct(weightA, a) & truncateProduct(weightB, b));
  });
}

// The per-value operations depend only on the channel and its value, so each is a table of
// 3 x 256 entries computed once and then looked up for every pixel.

void scaleLayerRGB(int src, int dst, float redFactor, float greenFactor, float blueFactor) {
  const float factors[3] = {redFactor, greenFactor, blueFactor};
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c)
    for (int s = 0; s < 256; ++s) table[c][s] = clampChannel(single(static_cast<Ext>(factors[c]) * s));
  applyTables(src, dst, table);
}

void adjustLayerRGB(int src, int dst, int redOffset, int greenOffset, int blueOffset) {
  const int offsets[3] = {redOffset, greenOffset, blueOffset};
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) {
    for (int s = 0; s < 256; ++s) {
      const int64_t v = static_cast<int64_t>(s) + offsets[c];
      table[c][s] = v >= 256 ? 255 : (v < 0 ? 0 : static_cast<uint8_t>(v));
    }
  }
  applyTables(src, dst, table);
}

void sineLayerRGB(int src, int dst, float redFrequency, float greenFrequency, float blueFrequency) {
  const float frequencies[3] = {redFrequency, greenFrequency, blueFrequency};
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) {
    const float w = single(static_cast<Ext>(TexPi) * frequencies[c]);
    // 127.5 * (1 + sin) lies in 0 ... 255, so no clamp is needed.
    for (int s = 0; s < 256; ++s)
      table[c][s] = low8(truncateToInt(127.5L * (1.0L + std::sin(static_cast<Ext>(w) * s))));
  }
  applyTables(src, dst, table);
}

void scaleLayerHSV(int src, int dst, float hueFactor, float saturationFactor, float valueFactor) {
  remapHsv(src, dst, [=](Hsv& c) {
    c.h = single(static_cast<Ext>(c.h) * hueFactor);
    c.s = single(static_cast<Ext>(c.s) * saturationFactor);
    c.v = single(static_cast<Ext>(c.v) * valueFactor);
  });
}

void adjustLayerHSV(int src, int dst, float hueOffset, float saturationOffset, float valueOffset) {
  // A grey (h = -1) that gains saturation takes the hue -1 + offset, wrapped.
  remapHsv(src, dst, [=](Hsv& c) {
    c.h = single(static_cast<Ext>(c.h) + hueOffset);
    c.s = single(static_cast<Ext>(c.s) + saturationOffset);
    c.v = single(static_cast<Ext>(c.v) + valueOffset);
  });
}

void equalizeRGB(int src, int dst) {
  uint32_t counts[3][256];
  countChannels(src, counts);
  const float k = single(255.0L / (static_cast<Ext>(layerWidth) * layerHeight));
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) cumulativeTable(counts[c], 0.0f, k, table[c]);
  applyTables(src, dst, table);
}

void stretchRGB(int src, int dst) {
  uint32_t counts[3][256];
  countChannels(src, counts);
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) {
    int lo = 255;
    int hi = 0;
    for (int i = 255; i >= 0; --i)
      if (counts[c][i] != 0) lo = i;
    for (int i = 0; i < 256; ++i)
      if (counts[c][i] != 0) hi = i;
    const float k = single((hi - lo) / (static_cast<Ext>(layerWidth) * layerHeight));
    cumulativeTable(counts[c], static_cast<float>(lo), k, table[c]);
  }
  applyTables(src, dst, table);
}
