// layers.cpp — the generator's state, its random generator, sampling helpers and histories.
#include "texgen/layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "texgen/dispatch.h"
#include "texgen/generators.h"
#include "texgen/single_rounding.h"

int32_t layerWidth = 0;
int32_t layerHeight = 0;
int32_t widthMask = 0;
int32_t heightMask = 0;
std::vector<uint8_t> layers[6];
uint32_t randSeed = 0;
LayerHistory histories[TexLayerCount] = {};

void initLayers(int32_t width, int32_t height) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  for (std::vector<uint8_t>& buffer : layers) buffer.resize(bytes);
  // The scratch buffer keeps whatever it held; every operation that reads it writes it first.
  for (int i = 0; i < TexLayerCount; ++i) {
    histories[i].count = 0;
    std::fill(layers[i].begin(), layers[i].end(), uint8_t{0});
  }
  layerWidth = width;
  layerHeight = height;
  widthMask = width - 1;
  heightMask = height - 1;
}

void freeLayers() {
  for (std::vector<uint8_t>& buffer : layers) std::vector<uint8_t>().swap(buffer);
}

uint32_t nextRandom() {
  randSeed *= 22695477u;
  return randSeed >> 16;
}

long double librarySin(long double x) { return std::sin(x); }
long double libraryCos(long double x) { return std::cos(x); }

float cosineWeightFromApprox(float f, double approx) {
  const long double pi = TexPi;
  auto exact = [f, pi] { return (1.0L - fpuCos(f * pi)) * 0.5L; };
  // The approximation is within 2^-52 of the extended value for every single in 0 ... 1
  // (checked one by one; the extended 1 - cos itself is only that exact in absolute terms,
  // so the bound is absolute), and CosineWeightBound is 64 times that; singleOf takes the
  // extended path only where a single's rounding boundary is that close. A fraction of 0 (a
  // whole coordinate) has weight 0 exactly. Outside 0..1 the extended cosine's own range
  // reduction differs.
  constexpr double CosineWeightBound = 0x1p-46;
  if (f == 0.0f) return 0.0f;
  if (!(f >= 0.0f && f <= 1.0f)) return static_cast<float>(exact());
  return singleOf(approx, CosineWeightBound, exact);
}

float cosineWeight(float f) { return cosineWeightFromApprox(f, cosineWeightApprox(f)); }

// The generator rounds 1 - w and the four products from extended precision. In double they
// are the same singles: a product of two singles is exact in double, and so is 1 - w unless
// |w| is below 2^-30 or from 2^53 up, where the 1 (or the w) so dominates that both round to
// the same single. So this runs in double, without the x87 stack.
BlendWeights combineWeights(float wx, float wy) {
  const float ux = static_cast<float>(1.0 - static_cast<double>(wx));
  const float uy = static_cast<float>(1.0 - static_cast<double>(wy));
  BlendWeights w;
  w.w00 = static_cast<float>(static_cast<double>(ux) * uy);
  w.w10 = static_cast<float>(static_cast<double>(wx) * uy);
  w.w01 = static_cast<float>(static_cast<double>(ux) * wy);
  w.w11 = static_cast<float>(static_cast<double>(wx) * wy);
  return w;
}

BlendWeights cosineWeights(float fx, float fy) {
  return combineWeights(cosineWeight(fx), cosineWeight(fy));
}

Rgb blendPixelsExtended(Rgb p00, Rgb p10, Rgb p01, Rgb p11, const BlendWeights& w) {
  auto blend = [&w](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const long double v = a * static_cast<long double>(w.w00) +
                          b * static_cast<long double>(w.w10) +
                          c * static_cast<long double>(w.w01) + d * static_cast<long double>(w.w11);
    return static_cast<uint8_t>(truncateToInt(v));
  };
  return Rgb{blend(p00.r, p10.r, p01.r, p11.r), blend(p00.g, p10.g, p01.g, p11.g),
             blend(p00.b, p10.b, p01.b, p11.b)};
}

// A weight that is 0 or at least 2^-30 is a whole multiple of 2^-53 (24-bit significand), so
// value * weight * 2^53 is an integer below 2^61 and the four-term sum stays below 2^63.
// Such sums need at most 63 significant bits: every extended-precision partial sum of the
// blend is exact, and truncating the exact sum is a shift. That covers nearly every blend;
// weights between 0 and 2^-30 take the extended path.
static bool weightFitsFixedPoint(float w) {
  return w == 0.0f || (w >= 0x1p-30f && w <= 1.0f);
}

FixedWeights fixedWeights(const BlendWeights& w) {
  FixedWeights f = {};
  f.w = w;
  f.exact = weightFitsFixedPoint(w.w00) && weightFitsFixedPoint(w.w10) &&
            weightFitsFixedPoint(w.w01) && weightFitsFixedPoint(w.w11);
  if (!f.exact) return f;
  constexpr double scale = 0x1p53;
  f.k00 = static_cast<uint64_t>(w.w00 * scale);
  f.k10 = static_cast<uint64_t>(w.w10 * scale);
  f.k01 = static_cast<uint64_t>(w.w01 * scale);
  f.k11 = static_cast<uint64_t>(w.w11 * scale);
  return f;
}

Rgb blendPixels(Rgb p00, Rgb p10, Rgb p01, Rgb p11, const BlendWeights& w) {
  return blendFixed(p00, p10, p01, p11, fixedWeights(w));
}

Rgb cosineBlend(Rgb p00, Rgb p10, Rgb p01, Rgb p11, float fx, float fy) {
  return blendPixels(p00, p10, p01, p11, cosineWeights(fx, fy));
}

int64_t truncateToIntSlow(long double v) {
  // 2^63 is exact in extended precision; everything strictly inside converts exactly.
  constexpr long double limit = 9223372036854775808.0L;
  if (!(v > -limit && v < limit)) return INT64_MIN;
  return static_cast<int64_t>(v);
}

Rgb sampleLayer(int layer, float x, float y) {
  const int64_t ix = truncateToInt(x);
  const int64_t iy = truncateToInt(y);
  const int32_t x0 = static_cast<int32_t>(ix & widthMask);
  const int32_t x1 = static_cast<int32_t>((ix + 1) & widthMask);
  const int32_t y0 = static_cast<int32_t>(iy & heightMask);
  const int32_t y1 = static_cast<int32_t>((iy + 1) & heightMask);
  const float fx = static_cast<float>(static_cast<long double>(x) - ix);
  const float fy = static_cast<float>(static_cast<long double>(y) - iy);
  return cosineBlend(readPixel(layer, x0, y0), readPixel(layer, x1, y0), readPixel(layer, x0, y1),
                     readPixel(layer, x1, y1), fx, fy);
}

float fastSqrt(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // 32-bit two's-complement arithmetic throughout, as the machine does it.
  const int32_t shifted = static_cast<int32_t>(bits - 0x3F800000u) >> 1;
  const uint32_t result = static_cast<uint32_t>(shifted) + 0x3F800000u;
  float out;
  std::memcpy(&out, &result, sizeof out);
  return out;
}

uint32_t intSqrtNewton(uint32_t n) {
  if (n == 0) return 0;
  uint32_t x = n;
  uint32_t previous = 0;
  for (;;) {
    const uint32_t next = (n / x + x) / 2;
    // The unsigned difference stops on a step down by one as well as on a fixed point; a step
    // up by one wraps to a huge value and runs one more step down.
    if (previous - next <= 1u) return next;
    previous = next;
    x = next;
  }
}

// Starting from n, the iterates fall by at least 2 while they exceed s + 2 (s = floor of the
// square root) and never drop below s; from s + 1 the next is s, from s it is s or s + 1.
// So the answer is s + 1 only when the path meets s + 2 and the step from there is 1, which
// needs floor(n / (s + 2)) = s, that is n = (s + 1)^2 - 1; every other n gives s. The double
// square root of a 32-bit integer is never rounded up to the next integer, so its floor is s.
uint32_t intSqrt(uint32_t n) {
  const uint32_t s = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
  if (uint64_t(s + 1) * (s + 1) != uint64_t(n) + 1) return s;
  return intSqrtNewton(n);
}

void copyLayer(int src, int dst) {
  if (src == dst) return;
  std::memcpy(layers[dst].data(), layers[src].data(), layerBytes());
}

void fillLayer(int layer, uint8_t value) {
  std::fill(layers[layer].begin(), layers[layer].end(), value);
}

// The history routines ignore a layer or entry outside the lists: they are editing calls for
// authoring tools, and a stray index must not write past the records.
static bool validLayer(int layer) { return layer >= 0 && layer < TexLayerCount; }
static bool validEntry(int32_t index) { return index >= 0 && index < TexMaxOperations; }

void addOperation(int layer, bool execute, int32_t code, const OpParams& params, int32_t index) {
  if (!validLayer(layer)) return;
  LayerHistory& history = histories[layer];
  if (index >= 0) {
    setOperation(layer, index, code, params);
    return;
  }
  // A generator replaces everything the layer held, so the list restarts with it.
  if (code < 10) history.count = 0;
  if (!validEntry(history.count)) return;
  history.codes[history.count] = code;
  history.params[history.count] = params;
  ++history.count;
  if (execute) runOperation(code, params);
}

void setOperation(int layer, int32_t index, int32_t code, const OpParams& params) {
  if (!validLayer(layer) || !validEntry(index)) return;
  histories[layer].codes[index] = code;
  histories[layer].params[index] = params;
}

void undoOperation(int layer, bool replay) {
  if (!validLayer(layer)) return;
  LayerHistory& history = histories[layer];
  if (history.count > 0) --history.count;
  if (!replay) return;
  if (history.count > 0) {
    for (int32_t j = 0; j < history.count && j < TexMaxOperations; ++j)
      runOperation(history.codes[j], history.params[j]);
  } else {
    colorLayer(layer, 0, 0, 0);
  }
}
