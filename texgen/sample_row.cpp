// sample_row.cpp — many points of a layer sampled at once.
#include "texgen/sample_row.h"

#include <algorithm>
#include <cmath>

#include "texgen/layers.h"
#include "texgen/wide_loops.h"

namespace {

// Points per pass: the working arrays stay on the stack and in the first-level cache.
constexpr int32_t Chunk = 64;

// Coordinates inside ±2^30 (all but runaway ones): the whole part by the 32-bit truncation,
// whose low bits are those of sampleLayer's 64-bit one, and the fraction v - trunc(v), exact
// in single as in extended precision (it keeps a tail of v's own bits). Others get fraction
// NaN here and are redone the extended way.
TEX_WIDE_LOOPS void splitCoordinates(const float* v, int32_t* whole, float* fraction, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    const bool near = std::fabs(v[k]) < 0x1p30f;
    const int32_t w = static_cast<int32_t>(near ? v[k] : 0.0f);
    whole[k] = w;
    fraction[k] = near ? v[k] - static_cast<float>(w) : NAN;
  }
}

TEX_WIDE_LOOPS void approximateWeights(const float* fractions, double* approx, int32_t count) {
  for (int32_t k = 0; k < count; ++k) approx[k] = cosineWeightApprox(fractions[k]);
}

}  // namespace

void sampleLayerRow(int layer, const float* xs, const float* ys, int32_t count, uint8_t* out) {
  int32_t ix[Chunk], iy[Chunk];
  float fx[Chunk], fy[Chunk];
  double ax[Chunk], ay[Chunk];
  for (int32_t start = 0; start < count; start += Chunk) {
    const int32_t n = std::min(Chunk, count - start);
    // The cell and the fractions, as sampleLayer finds them.
    splitCoordinates(xs + start, ix, fx, n);
    splitCoordinates(ys + start, iy, fy, n);
    for (int32_t k = 0; k < n; ++k) {
      if (std::isnan(fx[k])) {
        const int64_t whole = truncateToInt(xs[start + k]);
        ix[k] = static_cast<int32_t>(whole & widthMask);
        fx[k] = static_cast<float>(static_cast<long double>(xs[start + k]) - whole);
      }
      if (std::isnan(fy[k])) {
        const int64_t whole = truncateToInt(ys[start + k]);
        iy[k] = static_cast<int32_t>(whole & heightMask);
        fy[k] = static_cast<float>(static_cast<long double>(ys[start + k]) - whole);
      }
    }
    approximateWeights(fx, ax, n);
    approximateWeights(fy, ay, n);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t x0 = static_cast<int32_t>(ix[k] & widthMask);
      const int32_t x1 = static_cast<int32_t>((ix[k] + 1) & widthMask);
      const int32_t y0 = static_cast<int32_t>(iy[k] & heightMask);
      const int32_t y1 = static_cast<int32_t>((iy[k] + 1) & heightMask);
      const BlendWeights w = combineWeights(cosineWeightFromApprox(fx[k], ax[k]),
                                            cosineWeightFromApprox(fy[k], ay[k]));
      const Rgb c = blendPixels(readPixel(layer, x0, y0), readPixel(layer, x1, y0),
                                readPixel(layer, x0, y1), readPixel(layer, x1, y1), w);
      uint8_t* p = out + 3 * static_cast<size_t>(start + k);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
}
