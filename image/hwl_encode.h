// hwl_encode.h — the writing side's transforms: colour wavelet, per-band quantiser, the
// threshold that zeroes small details, and a whole picture from RGB bytes to file bytes.
//
// Chain: grey ForwardWavelet, colour ForwardColourWavelet (Y, U, V); optionally
// ThresholdDetails on each plane; QuantisePlane(s); WriteHwlStream or WriteHwlFile.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "image/hwl_format.h"

// RgbToYuv, then ForwardWavelet of Levels + 1 steps on each of Y, U and V.
void ForwardColourWavelet(const double* r, const double* g, const double* b, double* y,
                          double* u, double* v, int width, int height, int stride,
                          int totalHeight, int levels);

// Quantises each band (details of levels 0..L, then the approximation) so its largest
// magnitude becomes exactly 2^ValueBits - 1, rounding halves to even, and stores the factor
// in Scales[band] (L + 2 entries). A band of zeros gets factor 0.
void QuantisePlane(const double* plane, int32_t* coefficients, int width, int height,
                   int levels, int valueBits, double* scales);
// The same for three planes, each with its own ValueBits and table.
void QuantisePlanes(const double* const planes[3], int32_t* const coefficients[3], int width,
                    int height, int levels, const int valueBits[3],
                    double scales[3][HwlScaleTableSize]);

// Sets every non-zero detail coefficient with |c| <= Threshold to 0 (the approximation band is
// left alone) and returns how many were changed.
size_t ThresholdDetails(double* plane, double threshold, int width, int height, int levels);

// Number of zero coefficients among Width x Height.
size_t CountZeros(const int32_t* coefficients, int width, int height);

struct HwlEncoderSettings {
  int levels = 4;                  // L: L + 1 decompositions
  int valueBits[3] = {8, 8, 8};    // per plane, Y U V (grey uses the first)
  double threshold = 0;            // details at or below it become 0 before quantising
  bool grey = false;               // one luma plane instead of Y, U, V
};

// Empty when a Width x Height picture can be written with Settings; otherwise why not.
std::string HwlEncoderProblem(int width, int height, const HwlEncoderSettings& settings);

// A picture after the forward transform, ready to be thresholded, quantised and written with
// any value widths: one luma plane for grey, Y, U and V for colour.
struct HwlTransformedPicture {
  int width = 0;
  int height = 0;
  int levels = 0;
  bool grey = false;
  std::vector<double> planes[3];
};

// The grey plane of Count pixels of 3 bytes (red, green, blue): the pixel values themselves
// when every pixel has three equal channels (a grey picture), otherwise the luma
// 0.3 R + 0.59 G + 0.11 B. The luma of an equal triple misses the value in its last bit for
// many levels, which would move band maxima and scale tables and so every coefficient.
std::vector<double> HwlGreyPlane(const uint8_t* rgb, size_t count);

// Converts Width x Height pixels of 3 bytes (red, green, blue) and transforms them; grey keeps
// HwlGreyPlane. The size must suit Levels (see HwlEncoderProblem).
void HwlTransformRgb(const uint8_t* rgb, int width, int height, int levels, bool grey,
                     HwlTransformedPicture* picture);

// Thresholds (a copy), quantises and writes a transformed picture with Settings' value widths
// and threshold; its levels and depth are the picture's. Throws as HwlEncodeRgb.
void HwlWriteTransformed(std::ostream& out, const HwlTransformedPicture& picture,
                         const HwlEncoderSettings& settings);

// Encodes Width x Height pixels of 3 bytes (red, green, blue) into Out, the whole file. Grey
// takes HwlGreyPlane. Throws std::invalid_argument when
// HwlEncoderProblem reports one; stream failures as WriteHwlStream.
void HwlEncodeRgb(std::ostream& out, const uint8_t* rgb, int width, int height,
                  const HwlEncoderSettings& settings);
