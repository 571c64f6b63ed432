// single_rounding.h — single-precision results of extended-precision expressions, fast.
//
// The generator rounds many expressions to single precision that it computes in 80-bit
// extended precision: single(cos a), single(r * cos a + cx). The long double sine, cosine and
// arc tangent of the C library are software routines, about fifteen times slower than their
// double versions, and an operation calls them for every pixel. Evaluated in double, the same
// expression lands within a known small distance of the extended value; whenever no single
// rounding boundary lies within that distance, both round to the same single and the double
// result is used. Only when the double value falls next to a boundary (about one pixel in ten
// million) is the extended expression evaluated. The result is exactly the extended one.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

// The singles next to a finite f, below and above: std::nextafter's answers (an infinity
// past the largest single), by stepping the bit pattern instead of a library call, which
// cost as much as the rest of a sampled pixel.
struct SingleNeighbours {
  float down, up;
};
inline SingleNeighbours singleNeighbours(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  if ((bits & 0x7FFFFFFFu) == 0) return {-0x1p-149f, 0x1p-149f};
  // Away from zero is one step up in the pattern for either sign.
  const uint32_t away = bits + 1;
  const uint32_t toward = bits - 1;
  float a, t;
  std::memcpy(&a, &away, sizeof a);
  std::memcpy(&t, &toward, sizeof t);
  return f > 0.0f ? SingleNeighbours{t, a} : SingleNeighbours{a, t};
}

// single(exact()), where approx is the same expression evaluated in double and bound is at
// least |approx - exact()| (a few double ulps of the terms involved).
template <typename Exact>
inline float singleOf(double approx, double bound, Exact exact) {
  const float f = static_cast<float>(approx);
  if (std::isfinite(f)) {
    const SingleNeighbours n = singleNeighbours(f);
    const float down = n.down;
    const float up = n.up;
    // Every real strictly between the midpoints around f rounds to f.
    const double below = 0.5 * (static_cast<double>(f) + down);
    const double above = 0.5 * (static_cast<double>(f) + up);
    if (std::isfinite(down) && std::isfinite(up) && approx - bound > below &&
        approx + bound < above)
      return f;
  }
  return static_cast<float>(exact());
}

// A bound for the double evaluation of a product of correctly rounded functions (sine,
// cosine, arc tangent: each within one ulp of its result) and exact factors, with result
// magnitude m; or of a short sum whose terms reach magnitude m. Sixteen double ulps of m,
// several times the worst case.
inline double doubleErrorBound(double m) { return std::fabs(m) * 0x1p-48 + 0x1p-1000; }
