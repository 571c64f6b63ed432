// hwl_transform.h — the Haar wavelet, its band layout and the colour conversion.
//
// Planes are row by row with a row stride; a level region is the top-left (width >> i) x
// (height >> i) rectangle. After a forward step the left half of a region's columns holds
// row sums and the right half row differences; the upper half of its rows column sums and
// the lower half column differences. The approximation band of a plane decomposed L + 1 times
// is the top-left (width >> (L + 1)) x (height >> (L + 1)) rectangle.
//
// Everything is plain IEEE double, and this folder is built without fused multiply-add: the
// inverse blends a sample only when approximations are exactly equal or unequal, so the last
// bit of every product decides whole pixels, and every machine must get the same bits.
#pragma once
#include <cstddef>
#include <cstdint>

// 1/sqrt(2), the Haar step's scale.
constexpr double HwlHaarScale = 0.7071067811865476;

// Exact round-half-to-even for |v| < 2^51: adding 1.5 * 2^52 leaves no fraction bits, so the
// addition itself rounds, in the default mode, to the nearest even integer; taking it away
// again gives the rounded value.
constexpr double HwlRoundingBias = 6755399441055744.0;

// Coefficients -> working plane (stride Width): every detail band of level i is multiplied by
// 1 / Scales[i], the approximation band by 1 / Scales[Levels + 1]; a scale of 0 makes its
// band 0. Every position of the plane is written once.
void DequantisePlane(const int32_t* coefficients, double* plane, int width, int height,
                     int levels, const double* scales);

// Undoes Level + 1 Haar steps of the Width x Height region, coarsest first, each in place on
// the top-left quarter; the finest step writes Target. Source is used as working space and
// may be Target. Where a detail coefficient is 0 the two samples are blended towards their
// neighbours (see HwlInversePairs). An odd region's last row or column is carried over as is.
void InverseWavelet(double* source, double* target, int width, int height, int stride,
                    int totalHeight, int level);
// The same with the caller's working space of Stride x Height doubles, so a decoder that
// transforms several planes allocates it once.
void InverseWavelet(double* source, double* target, int width, int height, int stride,
                    int totalHeight, int level, double* scratch);

// The inverse step on one sequence: N approximations S and N details D give 2N samples X.
// First and last pairs, and every pair with a detail, are plain Haar; a middle pair with a
// zero detail blends its even sample 0.8/0.2 towards the previous approximation and its odd
// sample towards the next one, when the neighbouring detail is also zero and the
// approximations on that side are not flat.
void HwlInversePairs(const double* s, const double* d, double* x, int n);

// Plain Haar, Level + 1 steps, finest first: rows, then columns, then the top-left quarter of
// the result again. Source may be Target. An odd region's last row or column is carried over.
void ForwardWavelet(double* source, double* target, int width, int height, int stride,
                    int totalHeight, int level);

// Count samples of Y, U, V -> R, G, B with the decoder's seven-digit constants (1/0.877,
// 1/0.493 and 1/0.59 to seven digits; the exact reciprocals give other pixels). The outputs
// may be the inputs, plane for plane.
void YuvToRgb(const double* y, const double* u, const double* v, double* r, double* g,
              double* b, size_t count);
// Count samples of R, G, B -> Y, U, V; the outputs may be the inputs, plane for plane.
void RgbToYuv(const double* r, const double* g, const double* b, double* y, double* u,
              double* v, size_t count);

// A sample as a byte: 0 at or below 0, 255 at or above 255, otherwise rounded to the nearest
// integer with halves to even. Not-a-number gives 0.
uint8_t HwlSampleToByte(double value);
// One byte per sample.
void PlaneToGrey(const double* plane, uint8_t* bytes, size_t count);
// Four bytes per sample, memory order blue, green, red, 0.
void PlanesToPixels(const double* r, const double* g, const double* b, uint8_t* pixels,
                    size_t count);
// YuvToRgb and PlanesToPixels in one pass, with the same arithmetic: the decoder's last step,
// which so reads its three planes once and writes no colour planes.
void HwlYuvToPixels(const double* y, const double* u, const double* v, uint8_t* pixels,
                    size_t count);
