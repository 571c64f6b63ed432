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

// The outputs may be the inputs: HwlTransformRgb passes the same three planes for both, and each
// wavelet below runs in place. The colour conversion covers all stride x totalHeight elements,
// while the wavelets also get width and height, the picture's size inside that area.
void ForwardColourWavelet(const double* r, const double* g, const double* b, double* y,
                          double* u, double* v, int width, int height, int stride,
                          int totalHeight, int levels) {
  RgbToYuv(r, g, b, y, u, v, size_t(stride) * size_t(totalHeight));
  ForwardWavelet(y, y, width, height, stride, totalHeight, levels);
  ForwardWavelet(u, u, width, height, stride, totalHeight, levels);
  ForwardWavelet(v, v, width, height, stride, totalHeight, levels);
}

// Works band by band: one scan finds the extremes, the factor comes from the larger magnitude, and
// a second scan scales and rounds. With valueBits 8 and a band running from -510 to 100, the
// factor is 255 / 510 = 0.5, so -510 becomes -255 and 100 becomes 50. Rows are taken to lie
// exactly width elements apart, so a plane with a wider stride must be packed first.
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
    // Starting from 0 keeps a band of zeros away from the division.
    double f = 0;
    if (low != 0 || high != 0) f = std::fabs(high) < std::fabs(low) ? largest / std::fabs(low)
                                                                    : largest / std::fabs(high);
    // Magnitudes so small that the factor overflows cannot be told from zero.
    if (!std::isfinite(f)) f = 0;
    // Adding and then subtracting the bias makes the floating-point addition do the rounding, so
    // 2.5 becomes 2 and 3.5 becomes 4. A build that lets the compiler reassociate arithmetic could
    // cancel the pair, and the cast would then truncate instead.
    HwlForEachRowOfBand(width, height, levels, band, [&](int y, int x0, int x1) {
      const ptrdiff_t row = ptrdiff_t(y) * width;
      for (int x = x0; x < x1; ++x) {
        // Magnitudes stay within 2^valueBits - 1, far inside the range where adding the bias
        // leaves no fraction bits; not-a-number (a plane of garbage) becomes 0.
        const double scaled = (plane[row + x] * f + HwlRoundingBias) - HwlRoundingBias;
        coefficients[row + x] = scaled == scaled ? int32_t(scaled) : 0;
      }
    });
    // What is stored is the multiplier used above, not a step size; a factor of 0 goes with a band
    // whose coefficients are all 0.
    scales[band] = f;
  }
}

void QuantisePlanes(const double* const planes[3], int32_t* const coefficients[3], int width,
                    int height, int levels, const int valueBits[3],
                    double scales[3][HwlScaleTableSize]) {
  for (int p = 0; p < 3; ++p)
    QuantisePlane(planes[p], coefficients[p], width, height, levels, valueBits[p], scales[p]);
}

// Bands 0 to levels are the details; stopping before levels + 1 is what spares the approximation.
// With threshold 2, the values 1.5 and -2 become 0 and are counted, 2.1 stays, and an existing 0
// is not counted.
size_t ThresholdDetails(double* plane, double threshold, int width, int height, int levels) {
  size_t changed = 0;
  for (int band = 0; band <= levels; ++band) {
    HwlForEachRowOfBand(width, height, levels, band, [&](int y, int x0, int x1) {
      double* row = plane + ptrdiff_t(y) * width;
      for (int x = x0; x < x1; ++x) {
        const bool small = (row[x] != 0) & (std::fabs(row[x]) <= threshold);
        changed += small;
        row[x] = small ? 0 : row[x];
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

// The threshold is tested for being finite first because not-a-number would pass the "below 0"
// test. Size, levels and value widths are left to HwlWriterProblem, with the depth derived from
// the grey setting.
std::string HwlEncoderProblem(int width, int height, const HwlEncoderSettings& settings) {
  if (!std::isfinite(settings.threshold) || settings.threshold < 0)
    return "threshold " + std::to_string(settings.threshold) + " is not a size";
  return HwlWriterProblem(width, height, settings.grey ? HwlGreyBits : HwlColourBits,
                          settings.levels, settings.valueBits);
}

std::vector<double> HwlGreyPlane(const uint8_t* rgb, size_t count) {
  std::vector<double> grey(count);
  bool equalChannels = true;
  // Stops at the first pixel whose channels differ, so a single coloured pixel sends the whole
  // picture through the luma formula; for example (200, 100, 50) gives 60 + 59 + 5.5 = 124.5.
  for (size_t i = 0; i < count && equalChannels; ++i)
    equalChannels = rgb[3 * i] == rgb[3 * i + 1] && rgb[3 * i] == rgb[3 * i + 2];
  if (equalChannels) {
    for (size_t i = 0; i < count; ++i) grey[i] = rgb[3 * i];
    return grey;
  }
  for (size_t i = 0; i < count; ++i)
    grey[i] = 0.3 * rgb[3 * i] + 0.59 * rgb[3 * i + 1] + 0.11 * rgb[3 * i + 2];
  return grey;
}

void HwlTransformRgb(const uint8_t* rgb, int width, int height, int levels, bool grey,
                     HwlTransformedPicture* picture) {
  const size_t count = size_t(width) * size_t(height);
  picture->width = width;
  picture->height = height;
  picture->levels = levels;
  picture->grey = grey;
  std::vector<double>* planes = picture->planes;
  if (grey) {
    planes[0] = HwlGreyPlane(rgb, count);
    ForwardWavelet(planes[0].data(), planes[0].data(), width, height, width, height, levels);
    // Emptied so that a picture object reused after a colour image does not keep its old U and V
    // planes.
    planes[1].clear();
    planes[2].clear();
    return;
  }
  for (int p = 0; p < 3; ++p) planes[p].resize(count);
  // The planes first hold R, G and B; the call below then overwrites them with the transformed Y,
  // U and V, so no second set of planes is needed.
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) planes[c][i] = rgb[3 * i + c];
  }
  ForwardColourWavelet(planes[0].data(), planes[1].data(), planes[2].data(), planes[0].data(),
                       planes[1].data(), planes[2].data(), width, height, width, height, levels);
}

void HwlWriteTransformed(std::ostream& out, const HwlTransformedPicture& picture,
                         const HwlEncoderSettings& settings) {
  const int width = picture.width, height = picture.height, levels = picture.levels;
  // Levels and depth were fixed when the picture was transformed, so they replace the caller's
  // before the check. The check comes before anything is written, so refused settings leave the
  // stream untouched.
  HwlEncoderSettings used = settings;
  used.levels = levels;
  used.grey = picture.grey;
  const std::string problem = HwlEncoderProblem(width, height, used);
  if (!problem.empty()) throw std::invalid_argument(problem);
  const size_t count = size_t(width) * size_t(height);
  const int planeCount = picture.grey ? 1 : 3;
  std::vector<int32_t> coefficients[3];
  HwlPlanes tables;
  std::vector<double> thresholded;
  for (int p = 0; p < planeCount; ++p) {
    const double* plane = picture.planes[p].data();
    // The picture itself is const and stays as it was, so it can be written again with another
    // threshold or other value widths. With threshold 0 the copy is skipped.
    if (settings.threshold > 0) {
      thresholded.assign(picture.planes[p].begin(), picture.planes[p].end());
      ThresholdDetails(thresholded.data(), settings.threshold, width, height, levels);
      plane = thresholded.data();
    }
    coefficients[p].resize(count);
    QuantisePlane(plane, coefficients[p].data(), width, height, levels, settings.valueBits[p],
                  tables.scales[p]);
  }
  // For grey, the second and third vectors are empty, so their pointers lead to no coefficients;
  // the depth passed below tells the writer that there is one plane.
  const int32_t* planes[3] = {coefficients[0].data(), coefficients[1].data(),
                              coefficients[2].data()};
  const double* scales[3] = {tables.scales[0], tables.scales[1], tables.scales[2]};
  WriteHwlStream(out, planes, width, height, picture.grey ? HwlGreyBits : HwlColourBits, levels,
                 scales, settings.valueBits);
}

void HwlEncodeRgb(std::ostream& out, const uint8_t* rgb, int width, int height,
                  const HwlEncoderSettings& settings) {
  // Checked before the transform because HwlTransformRgb does not test the size itself;
  // HwlWriteTransformed repeats the check for callers that come to it directly.
  const std::string problem = HwlEncoderProblem(width, height, settings);
  if (!problem.empty()) throw std::invalid_argument(problem);
  HwlTransformedPicture picture;
  HwlTransformRgb(rgb, width, height, settings.levels, settings.grey, &picture);
  HwlWriteTransformed(out, picture, settings);
}
