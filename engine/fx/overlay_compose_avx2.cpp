// overlay_compose_avx2.cpp — the layer loops eight pixels at a time in 16-bit lanes.
#include <immintrin.h>

#include <cmath>

#include "engine/fx/overlay_compose_loops.h"

namespace {
// The same arithmetic as BlendRunPlain, eight pixels at a time in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i Div255(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// (a * (256 - w) + b * w + 128) >> 8 with one multiply: that is a + ((b - a) * w + 128) >> 8,
// and the rounding high multiply of (b - a) * 128 by w gives exactly the shifted term.
__attribute__((target("avx2"))) inline __m256i Lerp8(__m256i a, __m256i b, __m256i w) {
  return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 7), w));
}

__attribute__((target("avx2"))) inline __m256i ClampTo(__m256i v, __m256i last) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), last);
}

// Channels of pixels 0, 1 of each 128-bit half as 16-bit lanes (half 0), or of pixels 2, 3.
__attribute__((target("avx2"))) inline __m256i Unpack(__m256i v, int half) {
  const __m256i zero = _mm256_setzero_si256();
  return half == 0 ? _mm256_unpacklo_epi8(v, zero) : _mm256_unpackhi_epi8(v, zero);
}

// Spreads each pixel's 32-bit weight over its four 16-bit channel lanes, for the pixels an
// unpack of `half` holds (0, 1 of each 128-bit half, or 2, 3).
__attribute__((target("avx2"))) inline __m256i SpreadWeight(__m256i weights, int half) {
  const __m256i low = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0,
                                       -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
  const __m256i high = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1,
                                        8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
  return _mm256_shuffle_epi8(weights, half == 0 ? low : high);
}

// Eight sampled texels, as the two unpacked halves, blended over the eight pixels at `at`. From
// an opaque frame every texel's alpha is 255, so the fragment's alpha is the layer's own.
__attribute__((target("avx2"))) inline void BlendEight(uint32_t* at, const __m256i (&texels)[2],
                                                       __m256i alpha8, bool opaque) {
  const __m256i spreadAlpha =
      _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6,
                       7, 14, 15, 14, 15, 14, 15, 14, 15);
  __m256i* target = reinterpret_cast<__m256i*>(at);
  const __m256i d = _mm256_loadu_si256(target);
  __m256i halves[2];
  for (int half = 0; half < 2; ++half) {
    const __m256i a =
        opaque ? alpha8
               : Div255(_mm256_mullo_epi16(_mm256_shuffle_epi8(texels[half], spreadAlpha), alpha8));
    const __m256i v = _mm256_blend_epi16(texels[half], a, 0x88);
    const __m256i kept = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    halves[half] = _mm256_adds_epu16(Div255(_mm256_mullo_epi16(v, a)),
                                     Div255(_mm256_mullo_epi16(Unpack(d, half), kept)));
  }
  _mm256_storeu_si256(target, _mm256_packus_epi16(halves[0], halves[1]));
}

// Lane i takes element at[i] (0 to 15) of the sixteen pixels left, right.
__attribute__((target("avx2"))) inline __m256i PickSixteen(__m256i left, __m256i right,
                                                          __m256i at) {
  const __m256i fromRight = _mm256_cmpgt_epi32(at, _mm256_set1_epi32(7));
  return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(left, at),
                            _mm256_permutevar8x32_epi32(right, at), fromRight);
}
}  // namespace

__attribute__((target("avx2"))) void BlendRunAvx2(const ComposeFrame& frame, const Run& run,
                                                  uint32_t* row) {
  const int32_t w = frame.width, h = frame.height;
  const int32_t vectorEnd = run.begin + (run.end - run.begin) / 8 * 8;
  const __m256 step = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 x0f = _mm256_set1_ps(run.texelX0), xStep = _mm256_set1_ps(run.texelXStep);
  const __m256 y0f = _mm256_set1_ps(run.texelY0), yStep = _mm256_set1_ps(run.texelYStep);
  const __m256i low8 = _mm256_set1_epi32(255);
  const __m256i lastColumn = _mm256_set1_epi32(w - 1), lastRow = _mm256_set1_epi32(h - 1);
  const __m256i one = _mm256_set1_epi32(1), stride = _mm256_set1_epi32(w);
  const __m256i alpha8 = _mm256_set1_epi16(int16_t(run.alpha8));
  const int* pixels = reinterpret_cast<const int*>(frame.pixels);

  for (int32_t x = run.begin; x < vectorEnd; x += 8) {
    const __m256 xs = _mm256_add_ps(_mm256_set1_ps(float(x)), step);
    const __m256i fx =
        _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(x0f, _mm256_mul_ps(xStep, xs))));
    const __m256i fy =
        _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(y0f, _mm256_mul_ps(yStep, xs))));
    const __m256i cx = _mm256_srai_epi32(fx, 8), cy = _mm256_srai_epi32(fy, 8);
    const __m256i wx = _mm256_and_si256(fx, low8), wy = _mm256_and_si256(fy, low8);
    const __m256i xa = ClampTo(cx, lastColumn), xb = ClampTo(_mm256_add_epi32(cx, one), lastColumn);
    const __m256i ya = _mm256_mullo_epi32(ClampTo(cy, lastRow), stride);
    const __m256i yb = _mm256_mullo_epi32(ClampTo(_mm256_add_epi32(cy, one), lastRow), stride);
    const __m256i p00 = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(ya, xa), 4);
    const __m256i p10 = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(ya, xb), 4);
    const __m256i p01 = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(yb, xa), 4);
    const __m256i p11 = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(yb, xb), 4);
    __m256i texels[2];
    for (int half = 0; half < 2; ++half) {
      const __m256i wy16 = SpreadWeight(wy, half);
      const __m256i left = Lerp8(Unpack(p00, half), Unpack(p01, half), wy16);
      const __m256i right = Lerp8(Unpack(p10, half), Unpack(p11, half), wy16);
      texels[half] = Lerp8(left, right, SpreadWeight(wx, half));
    }
    BlendEight(row + x, texels, alpha8, frame.opaque);
  }
  Run rest = run;
  rest.begin = vectorEnd;
  BlendRunPlain(frame, rest, row);
}

// An upright layer's run: the two source rows mixed once into `mixed` over the columns the run
// reads, then two taps per pixel from there, picked out of two loads wherever eight pixels'
// taps lie within sixteen. The same sums as BlendRunPlain.
__attribute__((target("avx2"))) void BlendUprightRunAvx2(const ComposeFrame& frame,
                                                         const LayerMap& map, const Run& run,
                                                         uint32_t* row, uint32_t* mixed) {
  const int32_t w = frame.width, h = frame.height;
  const int32_t fy = int32_t(std::floor(run.texelY0));
  const int32_t ya = std::clamp(fy >> 8, 0, h - 1), yb = std::clamp((fy >> 8) + 1, 0, h - 1);
  const uint32_t wy = uint32_t(fy & 255);
  const uint32_t* top = frame.pixels + size_t(ya) * w;
  const uint32_t* bottom = frame.pixels + size_t(yb) * w;
  const int32_t* columnA = map.columnA.data();
  const int32_t* columnB = map.columnB.data();
  const int32_t* weight = map.columnWeight.data();

  const int32_t from = std::min(columnA[run.begin], columnA[run.end - 1]);
  const int32_t to = std::max(columnB[run.begin], columnB[run.end - 1]) + 1;
  const __m256i wy16 = _mm256_set1_epi16(int16_t(wy));
  int32_t x = from;
  for (; x + 8 <= to; x += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x));
    const __m256i low = Lerp8(Unpack(a, 0), Unpack(b, 0), wy16);
    const __m256i high = Lerp8(Unpack(a, 1), Unpack(b, 1), wy16);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + x), _mm256_packus_epi16(low, high));
  }
  for (; x < to; ++x) mixed[x] = LerpPixel(top[x], bottom[x], wy);

  const __m256i alpha8 = _mm256_set1_epi16(int16_t(run.alpha8));
  const int* source = reinterpret_cast<const int*>(mixed);
  x = run.begin;
  for (; x + 8 <= run.end; x += 8) {
    const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnA + x));
    const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnB + x));
    const __m256i wx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + x));
    const int32_t low = std::min(columnA[x], columnA[x + 7]);
    const int32_t high = std::max(columnB[x], columnB[x + 7]);
    __m256i pa, pb;
    if (w >= 16 && high - low < 16) {
      // The taps lie in a 16-pixel stretch of the mixed row: two loads, picked by lane.
      const int32_t first = std::min(low, w - 16);
      const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + first));
      const __m256i right =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + first + 8));
      pa = PickSixteen(left, right, _mm256_sub_epi32(ia, _mm256_set1_epi32(first)));
      pb = PickSixteen(left, right, _mm256_sub_epi32(ib, _mm256_set1_epi32(first)));
    } else {
      pa = _mm256_i32gather_epi32(source, ia, 4);
      pb = _mm256_i32gather_epi32(source, ib, 4);
    }
    const __m256i texels[2] = {Lerp8(Unpack(pa, 0), Unpack(pb, 0), SpreadWeight(wx, 0)),
                               Lerp8(Unpack(pa, 1), Unpack(pb, 1), SpreadWeight(wx, 1))};
    BlendEight(row + x, texels, alpha8, frame.opaque);
  }
  for (; x < run.end; ++x)
    row[x] =
        BlendPixel(row[x], LerpPixel(mixed[columnA[x]], mixed[columnB[x]], uint32_t(weight[x])),
                   uint32_t(run.alpha8));
}
