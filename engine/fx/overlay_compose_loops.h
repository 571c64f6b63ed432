// overlay_compose_loops.h — what the layer loops of the in-memory overlay share: a layer mapped
// onto pixels, a run of one row, and the 8-bit arithmetic every loop reproduces exactly. The
// plain loop is the reference; each vector loop gives its bytes, pixel for pixel.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/fx/overlay_compose.h"

// An affine function of a pixel's column x and bottom-up row r, taken at the pixel's centre.
struct Affine {
  double ax, ar, c;
  double At(double x, double r) const { return ax * x + ar * r + c; }
};

// A layer as functions of the pixel: where its centre falls inside the quad (0 to 1
// across and down) and which texel it samples, in 1/256 texel steps (x, and y bottom-up).
struct LayerMap {
  Affine across, down, texelX, texelY;
  int32_t alpha8;
  // An upright layer (a zoom or a shift, no turn) samples the same columns on every row and
  // one pair of rows per row: its taps per column are worked out once.
  bool upright = false;
  std::vector<int32_t> columnA, columnB, columnWeight;
};

// A run of pixels of one row covered by one layer, with its texel coordinates as
// first + step * x in 1/256 texel steps. Single floats: the plain and the vector loop compute
// exactly the same sums.
struct Run {
  int32_t begin, end;
  float texelX0, texelXStep, texelY0, texelYStep;
  int32_t alpha8;
};

// x * y / 255 rounded, for x * y up to 255 * 255, as an 8-bit GL pipeline multiplies.
inline uint32_t Mul8(uint32_t x, uint32_t y) { return ((x * y + 128) * 257) >> 16; }

// Each channel of p and q mixed with 8-bit weight w on q, rounded.
inline uint32_t LerpPixel(uint32_t p, uint32_t q, uint32_t w) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const uint32_t a = (p >> (8 * c)) & 255, b = (q >> (8 * c)) & 255;
    out |= ((a * (256 - w) + b * w + 128) >> 8) << (8 * c);
  }
  return out;
}

// A sampled texel v over frame-buffer pixel d. The fragment's alpha is the texel's times the
// layer's; it is also what lands in the frame buffer's alpha, blended like a colour.
inline uint32_t BlendPixel(uint32_t d, uint32_t v, uint32_t alpha8) {
  const uint32_t a = Mul8(v >> 24, alpha8);
  v = (v & 0x00ffffffu) | (a << 24);
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const uint32_t blended = Mul8((v >> (8 * c)) & 255, a) + Mul8((d >> (8 * c)) & 255, 255 - a);
    out |= std::min<uint32_t>(blended, 255) << (8 * c);
  }
  return out;
}

void BlendRunPlain(const ComposeFrame& frame, const Run& run, uint32_t* row);

// Eight pixels at a time (AVX2), and sixteen (AVX-512 with byte and word lanes). An upright
// layer's loop mixes the two source rows once into `mixed` (a row's worth of pixels) and takes
// two taps per pixel from there.
void BlendRunAvx2(const ComposeFrame& frame, const Run& run, uint32_t* row);
void BlendUprightRunAvx2(const ComposeFrame& frame, const LayerMap& map, const Run& run,
                         uint32_t* row, uint32_t* mixed);
void BlendRunAvx512(const ComposeFrame& frame, const Run& run, uint32_t* row);
void BlendUprightRunAvx512(const ComposeFrame& frame, const LayerMap& map, const Run& run,
                           uint32_t* row, uint32_t* mixed);
