// hwl_encode.cpp — forward colour wavelet, quantiser, threshold, and whole-picture encoding.
#include "image/hwl_encode.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "image/hwl_bands.h"
#include "image/hwl_transform.h"
#include "image/hwl_write.h"

namespace {
// The band scan starts from these so the first coefficient always replaces them.
constexpr double ScanMin = 100000000.0;
constexpr double ScanMax = -100000000.0;
}  // namespace

void ForwardColourWavelet(const double* r, const double* g, const double* b, double* y,
                          double* u, double* v, int width, int height, int stride,
                          int totalHeight, int levels) {
  RgbToYuv(r, g, b, y, u, v, size_t(stride) * size_t(totalHeight));
  ForwardWavelet(y, y, width, height, stride, totalHeight, levels);
  ForwardWavelet(u, u, width, height, stride, totalHeight, levels);
  ForwardWavelet(v, v, width, height, stride, totalHeight, levels);
}

void QuantisePlane(const double* plane, int32_t* coefficients, int width, int height,
                   int levels, int valueBits, double* scales) {
  const double largest = double((1 << valueBits) - 1);
  for (int band = 0; band <= levels + 1; ++band) {
    double low = ScanMin, high = ScanMax;
    HwlForEachRowOfBand(width, height, levels, band, [&](int y, int x0, int x1) {
      const double* row = plane + ptrdiff_t(y) * width;
      for (int x = x0; x < x1; ++x) {
        if (row[x] < low) low = row[x];
        if (row[x] > high) high = row[x];
      }
    });
    double f = 0;
    if (low != 0 || high != 0) f = std::fabs(high) < std::fabs(low) ? largest / std::fabs(low)
                                                                    : largest / std::fabs(high);
    // Magnitudes so small that the factor overflows cannot be told from zero.
    if (!std::isfinite(f)) f = 0;
    HwlForEachRowOfBand(width, height, levels, band, [&](int y, int x0, int x1) {
      const ptrdiff_t row = ptrdiff_t(y) * width;
      for (int x = x0; x < x1; ++x) {
        const double scaled = std::nearbyint(plane[row + x] * f);
        coefficients[row + x] = std::isnan(scaled) ? 0 : int32_t(scaled);
      }
    });
    scales[band] = f;
  }
}

void QuantisePlanes(const double* const planes[3], int32_t* const coefficients[3], int width,
                    int height, int levels, const int valueBits[3],
                    double scales[3][HwlScaleTableSize]) {
  for (int p = 0; p < 3; ++p)
    QuantisePlane(planes[p], coefficients[p], width, height, levels, valueBits[p], scales[p]);
}

size_t ThresholdDetails(double* plane, double threshold, int width, int height, int levels) {
  size_t changed = 0;
  for (int band = 0; band <= levels; ++band) {
    HwlForEachRowOfBand(width, height, levels, band, [&](int y, int x0, int x1) {
      double* row = plane + ptrdiff_t(y) * width;
      for (int x = x0; x < x1; ++x) {
        if (row[x] != 0 && std::fabs(row[x]) <= threshold) {
          row[x] = 0;
          ++changed;
        }
      }
    });
  }
  return changed;
}

size_t CountZeros(const int32_t* coefficients, int width, int height) {
  const size_t count = size_t(width) * size_t(height);
  size_t zeros = 0;
  for (size_t i = 0; i < count; ++i) zeros += coefficients[i] == 0;
  return zeros;
}

std::string HwlEncoderProblem(int width, int height, const HwlEncoderSettings& settings) {
  if (!std::isfinite(settings.threshold) || settings.threshold < 0)
    return "threshold " + std::to_string(settings.threshold) + " is not a size";
  return HwlWriterProblem(width, height, settings.grey ? HwlGreyBits : HwlColourBits,
                          settings.levels, settings.valueBits);
}

void HwlEncodeRgb(std::ostream& out, const uint8_t* rgb, int width, int height,
                  const HwlEncoderSettings& settings) {
  const std::string problem = HwlEncoderProblem(width, height, settings);
  if (!problem.empty()) throw std::invalid_argument(problem);
  const size_t count = size_t(width) * size_t(height);
  const int planeCount = settings.grey ? 1 : 3;
  std::vector<double> work[3];
  for (int p = 0; p < 3; ++p) work[p].resize(count);
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) work[c][i] = rgb[3 * i + c];
  }
  if (settings.grey) {
    std::vector<double> unused(count);
    RgbToYuv(work[0].data(), work[1].data(), work[2].data(), work[0].data(), unused.data(),
             unused.data(), count);
    ForwardWavelet(work[0].data(), work[0].data(), width, height, width, height,
                   settings.levels);
  } else {
    ForwardColourWavelet(work[0].data(), work[1].data(), work[2].data(), work[0].data(),
                         work[1].data(), work[2].data(), width, height, width, height,
                         settings.levels);
  }
  std::vector<int32_t> coefficients[3];
  HwlPlanes tables;
  for (int p = 0; p < planeCount; ++p) {
    if (settings.threshold > 0)
      ThresholdDetails(work[p].data(), settings.threshold, width, height, settings.levels);
    coefficients[p].resize(count);
    QuantisePlane(work[p].data(), coefficients[p].data(), width, height, settings.levels,
                  settings.valueBits[p], tables.scales[p]);
  }
  const int32_t* planes[3] = {coefficients[0].data(), coefficients[1].data(),
                              coefficients[2].data()};
  const double* scales[3] = {tables.scales[0], tables.scales[1], tables.scales[2]};
  WriteHwlStream(out, planes, width, height, settings.grey ? HwlGreyBits : HwlColourBits,
                 settings.levels, scales, settings.valueBits);
}
