// hwl_transform.cpp — dequantisation, the Haar steps and the colour conversion.
#include "image/hwl_transform.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "image/hwl_bands.h"
#include "image/hwl_vector_width.h"

namespace {
constexpr double HalfRoot2 = HwlHaarScale;
// The blend weights of a sample whose detail is zero: mostly its own approximation, a fifth of
// its neighbour's.
constexpr double Own = 0.8;
constexpr double Neighbour = 0.2;

// Stands in for an approximation outside the sequence: it differs from every value, so the
// rule's "k = 1 or ..." and "k = n - 2 or ..." clauses hold without a test of k.
constexpr double Outside = std::numeric_limits<double>::quiet_NaN();

// The samples of a middle pair (neither the first nor the last): plain Haar, or where its
// detail is zero and the rule asks, the blend towards a neighbour. Prev2 and Next2 are the
// approximations two pairs away, Outside where those lie beyond the sequence. Both candidates
// are computed and one is selected: whether a detail is zero follows no pattern a branch
// predictor could learn, and without branches the loops over rows vectorise.
inline double MiddleEven(double sk, double dk, double prev, double next, double next2,
                         double dPrev) {
  const bool blend = (dk == 0) & (dPrev == 0) & (sk != next) & (next != next2);
  return blend ? (Own * sk + Neighbour * prev) * HalfRoot2 : (sk + dk) * HalfRoot2;
}

inline double MiddleOdd(double sk, double dk, double prev, double next, double prev2,
                        double dNext) {
  const bool blend = (dk == 0) & (dNext == 0) & (sk != prev) & (prev != prev2);
  return blend ? (Own * sk + Neighbour * next) * HalfRoot2 : (sk - dk) * HalfRoot2;
}

// One inverse step on the W x H region: columns of Source into A, then rows of A into Target.
// Outside holds W copies of Outside, the row two pairs beyond either end.
HWL_WIDE_LOOPS void InverseStep(const double* source, double* target, int w, int h, ptrdiff_t stride,
                 double* a, const double* outside) {
  const int n = h / 2;
  for (int k = 0; k < n; ++k) {
    const double* s = source + k * stride;
    const double* d = source + (n + k) * stride;
    double* even = a + 2 * k * stride;
    double* odd = even + stride;
    if (k == 0 || k == n - 1) {
      for (int x = 0; x < w; ++x) {
        even[x] = (s[x] + d[x]) * HalfRoot2;
        odd[x] = (s[x] - d[x]) * HalfRoot2;
      }
      continue;
    }
    const double* prev2 = k >= 2 ? s - 2 * stride : outside;
    const double* next2 = k + 2 < n ? s + 2 * stride : outside;
    // Even and odd rows in separate loops: each then reads few enough rows for the compiler
    // to check them against its one output row at run time, and the loops vectorise.
    for (int x = 0; x < w; ++x)
      even[x] = MiddleEven(s[x], d[x], s[x - stride], s[x + stride], next2[x], d[x - stride]);
    for (int x = 0; x < w; ++x)
      odd[x] = MiddleOdd(s[x], d[x], s[x - stride], s[x + stride], prev2[x], d[x + stride]);
  }
  if (h % 2 != 0) {
    for (int x = 0; x < w; ++x) a[(h - 1) * stride + x] = source[(h - 1) * stride + x];
  }
  const int m = w / 2;
  for (int y = 0; y < h; ++y) {
    const double* row = a + y * stride;
    double* out = target + y * stride;
    HwlInversePairs(row, row + m, out, m);
    if (w % 2 != 0) out[w - 1] = row[w - 1];
  }
}

// One forward step on the W x H region: rows of Source into A, then columns of A into Target.
void ForwardStep(const double* source, double* target, int w, int h, ptrdiff_t stride,
                 double* a) {
  const int m = w / 2;
  for (int y = 0; y < h; ++y) {
    const double* in = source + y * stride;
    double* row = a + y * stride;
    for (int k = 0; k < m; ++k) {
      row[k] = (in[2 * k] + in[2 * k + 1]) * HalfRoot2;
      row[m + k] = (in[2 * k] - in[2 * k + 1]) * HalfRoot2;
    }
    if (w % 2 != 0) row[w - 1] = in[w - 1];
  }
  const int n = h / 2;
  for (int k = 0; k < n; ++k) {
    const double* upper = a + 2 * k * stride;
    const double* lower = upper + stride;
    double* sum = target + k * stride;
    double* difference = target + (n + k) * stride;
    for (int x = 0; x < w; ++x) {
      sum[x] = (upper[x] + lower[x]) * HalfRoot2;
      difference[x] = (upper[x] - lower[x]) * HalfRoot2;
    }
  }
  if (h % 2 != 0) {
    for (int x = 0; x < w; ++x) target[(h - 1) * stride + x] = a[(h - 1) * stride + x];
  }
}

}  // namespace

namespace {
inline double BandFactor(const double* scales, int band) {
  return scales[band] != 0 ? 1 / scales[band] : 0;
}
}  // namespace

// Row by row rather than band by band (HwlForEachRowOfBand): each row is at most three runs
// of one factor, so the plane is streamed once in order and the loops stay in this function,
// where they get the wide vectors.
HWL_WIDE_LOOPS void DequantisePlane(const int32_t* coefficients, double* plane, int width,
                                    int height, int levels, const double* scales) {
  const int approximationW = width >> (levels + 1), approximationH = height >> (levels + 1);
  const double approximation = BandFactor(scales, levels + 1);
  for (int y = 0; y < height; ++y) {
    const int32_t* in = coefficients + ptrdiff_t(y) * width;
    double* out = plane + ptrdiff_t(y) * width;
    int x = 0;
    if (y < approximationH) {
      for (; x < approximationW; ++x) out[x] = in[x] * approximation;
    }
    // Band i covers, in row y, the columns [width >> (i + 1), width >> i) when the row lies
    // in the upper half of level region i, and all of [0, width >> i) otherwise; the finest
    // band that reaches a column is the one it belongs to.
    for (int band = levels; band >= 0; --band) {
      const int regionW = width >> band, regionH = height >> band;
      if (y >= regionH) continue;
      const double f = BandFactor(scales, band);
      for (; x < regionW; ++x) out[x] = in[x] * f;
    }
  }
}

HWL_WIDE_LOOPS void HwlInversePairs(const double* s, const double* d, double* x, int n) {
  if (n < 1) return;
  x[0] = (s[0] + d[0]) * HalfRoot2;
  x[1] = (s[0] - d[0]) * HalfRoot2;
  // k = 1 and k = n - 2 look two pairs beyond the ends; the pairs between them do not.
  if (n > 2) {
    x[2] = MiddleEven(s[1], d[1], s[0], s[2], n > 3 ? s[3] : Outside, d[0]);
    x[3] = MiddleOdd(s[1], d[1], s[0], s[2], Outside, d[2]);
  }
  for (int k = 2; k < n - 2; ++k) {
    x[2 * k] = MiddleEven(s[k], d[k], s[k - 1], s[k + 1], s[k + 2], d[k - 1]);
    x[2 * k + 1] = MiddleOdd(s[k], d[k], s[k - 1], s[k + 1], s[k - 2], d[k + 1]);
  }
  if (n > 3) {
    x[2 * n - 4] = MiddleEven(s[n - 2], d[n - 2], s[n - 3], s[n - 1], Outside, d[n - 3]);
    x[2 * n - 3] = MiddleOdd(s[n - 2], d[n - 2], s[n - 3], s[n - 1], s[n - 4], d[n - 1]);
  }
  if (n > 1) {
    x[2 * n - 2] = (s[n - 1] + d[n - 1]) * HalfRoot2;
    x[2 * n - 1] = (s[n - 1] - d[n - 1]) * HalfRoot2;
  }
}

void InverseWavelet(double* source, double* target, int width, int height, int stride,
                    int totalHeight, int level) {
  std::vector<double> scratch(size_t(stride) * size_t(height));
  InverseWavelet(source, target, width, height, stride, totalHeight, level, scratch.data());
}

void InverseWavelet(double* source, double* target, int width, int height, int stride,
                    int totalHeight, int level, double* scratch) {
  assert(level >= 0 && height <= totalHeight);
  (void)totalHeight;
  const std::vector<double> outside(size_t(width), Outside);
  // Repeated halving of the region is a shift for sizes that are not negative.
  for (int step = level; step >= 0; --step)
    InverseStep(source, step == 0 ? target : source, width >> step, height >> step, stride,
                scratch, outside.data());
}

void ForwardWavelet(double* source, double* target, int width, int height, int stride,
                    int totalHeight, int level) {
  assert(level >= 0 && height <= totalHeight);
  (void)totalHeight;
  std::vector<double> a(size_t(stride) * size_t(height));
  for (int step = 0; step <= level; ++step)
    ForwardStep(step == 0 ? source : target, target, width >> step, height >> step, stride,
                a.data());
}

namespace {
// The decoder's constants: 1/0.877, 1/0.493 and 1/0.59 to seven significant digits.
inline void YuvSample(double luma, double blueDiff, double redDiff, double* red, double* green,
                      double* blue) {
  *red = luma + 1.140251 * redDiff;
  *blue = luma + 2.028398 * blueDiff;
  *green = (luma - 0.3 * *red - 0.11 * *blue) * 1.694915;
}
}  // namespace

void YuvToRgb(const double* y, const double* u, const double* v, double* r, double* g,
              double* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    double red, green, blue;
    YuvSample(y[i], u[i], v[i], &red, &green, &blue);
    r[i] = red;
    g[i] = green;
    b[i] = blue;
  }
}

namespace {
// HwlSampleToByte as a 32-bit integer: the same clamps and rounding, in a form whose loops
// vectorise (a double converts to a 32-bit lane directly, not to a byte).
inline int32_t SampleToLane(double value) {
  value = value > 0 ? value : 0;
  value = value < 255 ? value : 255;
  return int32_t((value + HwlRoundingBias) - HwlRoundingBias);
}
}  // namespace

HWL_WIDE_LOOPS void HwlYuvToPixels(const double* y, const double* u, const double* v,
                                   uint8_t* pixels, size_t count) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a pixel is stored as one word");
  // Each pixel is one 32-bit word, blue in the low byte: four bytes written by one store
  // instead of four interleaved byte stores.
  for (size_t i = 0; i < count; ++i) {
    double red, green, blue;
    YuvSample(y[i], u[i], v[i], &red, &green, &blue);
    const uint32_t word = uint32_t(SampleToLane(blue)) | uint32_t(SampleToLane(green)) << 8 |
                          uint32_t(SampleToLane(red)) << 16;
    std::memcpy(pixels + 4 * i, &word, sizeof word);
  }
}

void RgbToYuv(const double* r, const double* g, const double* b, double* y, double* u,
              double* v, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const double red = r[i], green = g[i], blue = b[i];
    const double luma = 0.3 * red + 0.59 * green + 0.11 * blue;
    y[i] = luma;
    u[i] = (blue - luma) * 0.493;
    v[i] = (red - luma) * 0.877;
  }
}

uint8_t HwlSampleToByte(double value) {
  // Written as two selections (not-a-number fails the first) so loops over planes vectorise.
  value = value > 0 ? value : 0;
  value = value < 255 ? value : 255;
  return uint8_t((value + HwlRoundingBias) - HwlRoundingBias);
}

void PlaneToGrey(const double* plane, uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = HwlSampleToByte(plane[i]);
}

void PlanesToPixels(const double* r, const double* g, const double* b, uint8_t* pixels,
                    size_t count) {
  for (size_t i = 0; i < count; ++i) {
    pixels[4 * i + 0] = HwlSampleToByte(b[i]);
    pixels[4 * i + 1] = HwlSampleToByte(g[i]);
    pixels[4 * i + 2] = HwlSampleToByte(r[i]);
    pixels[4 * i + 3] = 0;
  }
}
