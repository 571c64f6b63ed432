// overlay_compose_avx512.cpp — the layer loops sixteen pixels at a time; the last pixels of a
// run go through the same lanes under a mask.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics pass an undefined operand that its own flow analysis then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "engine/fx/overlay_compose_loops.h"

namespace {
__attribute__((target("avx512f,avx512bw"))) inline __m512i Div255x16(__m512i x) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i ClampTo16(__m512i v, __m512i last) {
  return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), last);
}

// floor(v) as integers, the rounding carried by the conversion itself.
__attribute__((target("avx512f,avx512bw"))) inline __m512i FloorToInt(__m512 v) {
  return _mm512_cvt_roundps_epi32(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

// (a * (256 - w) + b * w + 128) >> 8 with one multiply: that is a + ((b - a) * w + 128) >> 8,
// and the rounding high multiply of b - a by w * 128 gives exactly the shifted term. The weights
// come scaled by 128 (Weight128), once per pixel rather than once per channel difference.
__attribute__((target("avx512f,avx512bw"))) inline __m512i Lerp16(__m512i a, __m512i b,
                                                                  __m512i w128) {
  return _mm512_add_epi16(a, _mm512_mulhrs_epi16(_mm512_sub_epi16(b, a), w128));
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Weight128(__m512i weights) {
  return _mm512_slli_epi32(weights, 7);
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Unpack16(__m512i v, int half) {
  const __m512i zero = _mm512_setzero_si512();
  return half == 0 ? _mm512_unpacklo_epi8(v, zero) : _mm512_unpackhi_epi8(v, zero);
}

// Each pixel's 16-bit weight over the four channels of its half.
__attribute__((target("avx512f,avx512bw"))) inline __m512i SpreadWeight16(__m512i weights,
                                                                          int half) {
  const __m512i low =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
  const __m512i high = _mm512_broadcast_i32x4(
      _mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
  return _mm512_shuffle_epi8(weights, half == 0 ? low : high);
}

// A texel over sixteen frame-buffer pixels. From an opaque frame every texel's alpha is 255, so
// the fragment's alpha is the layer's own for every pixel (Mul8(255, a) is a).
__attribute__((target("avx512f,avx512bw"))) inline void BlendSixteen(uint32_t* at, __mmask16 lanes,
                                                                     const __m512i (&texels)[2],
                                                                     __m512i alpha8, bool opaque) {
  const __m512i spreadAlpha =
      _mm512_broadcast_i32x4(_mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
  const __m512i d = _mm512_maskz_loadu_epi32(lanes, at);
  __m512i halves[2];
  for (int half = 0; half < 2; ++half) {
    const __m512i a = opaque ? alpha8
                             : Div255x16(_mm512_mullo_epi16(
                                   _mm512_shuffle_epi8(texels[half], spreadAlpha), alpha8));
    const __m512i v = _mm512_mask_blend_epi16(0x88888888u, texels[half], a);
    const __m512i kept = _mm512_sub_epi16(_mm512_set1_epi16(255), a);
    halves[half] = _mm512_adds_epu16(Div255x16(_mm512_mullo_epi16(v, a)),
                                     Div255x16(_mm512_mullo_epi16(Unpack16(d, half), kept)));
  }
  _mm512_mask_storeu_epi32(at, lanes, _mm512_packus_epi16(halves[0], halves[1]));
}

// The lowest and highest whole texel a chunk's first n lanes take: the coordinate is monotonic
// along the run, so the first lane and the nth bound it. Read from the lanes rather than summed
// again in scalar floats, which would share the vector units with the loop.
struct TexelSpan {
  int32_t low, high;
};
__attribute__((target("avx512f,avx512bw"))) inline TexelSpan LaneSpan(__m512i texels, int32_t n) {
  const int32_t a = _mm_cvtsi128_si32(_mm512_castsi512_si128(texels));
  const int32_t b = _mm_cvtsi128_si32(
      _mm512_castsi512_si128(_mm512_permutexvar_epi32(_mm512_set1_epi32(n - 1), texels)));
  return {std::min(a, b), std::max(a, b)};
}

// Sixteen pixels and their right neighbours from the pixel indices `at`, as eight-byte pairs.
__attribute__((target("avx512f,avx512bw"))) inline void GatherPairs(const int* pixels, __m512i at,
                                                                    __mmask16 lanes, __m512i* left,
                                                                    __m512i* right) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i low = _mm512_mask_i32gather_epi64(zero, __mmask8(lanes),
                                                  _mm512_castsi512_si256(at), pixels, 4);
  const __m512i high = _mm512_mask_i32gather_epi64(zero, __mmask8(lanes >> 8),
                                                   _mm512_extracti64x4_epi64(at, 1), pixels, 4);
  const __m512i even =
      _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  *left = _mm512_permutex2var_epi32(low, even, high);
  *right = _mm512_permutex2var_epi32(low, _mm512_add_epi32(even, _mm512_set1_epi32(1)), high);
}

// Source rows a chunk of sixteen pixels may take its taps from and still have them picked out
// of plain loads: each row costs two loads and two permutes, and up to six rows cost less than
// the four gathers on the processors measured (four on an earlier one).
constexpr int32_t PickedRows = 6;

}  // namespace

__attribute__((target("avx512f,avx512bw"))) void BlendRunAvx512(const ComposeFrame& frame,
                                                                const Run& run, uint32_t* row) {
  const int32_t w = frame.width, h = frame.height;
  const __m512 step = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512 x0f = _mm512_set1_ps(run.texelX0), xStep = _mm512_set1_ps(run.texelXStep);
  const __m512 y0f = _mm512_set1_ps(run.texelY0), yStep = _mm512_set1_ps(run.texelYStep);
  const __m512i low8 = _mm512_set1_epi32(255);
  const __m512i lastColumn = _mm512_set1_epi32(w - 1), lastRow = _mm512_set1_epi32(h - 1);
  const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1);
  const __m512i stride = _mm512_set1_epi32(w);
  const __m512i alpha8 = _mm512_set1_epi16(int16_t(run.alpha8));
  const bool opaque = frame.opaque;
  const int* pixels = reinterpret_cast<const int*>(frame.pixels);

  for (int32_t x = run.begin; x < run.end; x += 16) {
    const int32_t n = std::min(16, run.end - x);
    const __mmask16 lanes = n == 16 ? __mmask16(0xffff) : __mmask16((1u << n) - 1);
    const __m512 xs = _mm512_add_ps(_mm512_set1_ps(float(x)), step);
    const __m512 sx = _mm512_add_ps(x0f, _mm512_mul_ps(xStep, xs));
    const __m512 sy = _mm512_add_ps(y0f, _mm512_mul_ps(yStep, xs));
    const __m512i fx = FloorToInt(sx), fy = FloorToInt(sy);
    const __m512i cx = _mm512_srai_epi32(fx, 8), cy = _mm512_srai_epi32(fy, 8);
    const __m512i wx = Weight128(_mm512_and_si512(fx, low8));
    const __m512i wy = Weight128(_mm512_and_si512(fy, low8));
    const __m512i xa = ClampTo16(cx, lastColumn),
                  xb = ClampTo16(_mm512_add_epi32(cx, one), lastColumn);
    const __m512i ya = ClampTo16(cy, lastRow), yb = ClampTo16(_mm512_add_epi32(cy, one), lastRow);

    const TexelSpan across = LaneSpan(cx, n), down = LaneSpan(cy, n);
    const int32_t firstColumn = std::clamp(across.low, 0, w - 1);
    const int32_t lastUsedColumn = std::clamp(across.high + 1, 0, w - 1);
    const int32_t firstRow = std::clamp(down.low, 0, h - 1);
    const int32_t lastUsedRow = std::clamp(down.high + 1, 0, h - 1);
    __m512i p00 = zero, p10 = zero, p01 = zero, p11 = zero;
    if (w >= 32 && lastUsedColumn - firstColumn < 32 && lastUsedRow - firstRow < PickedRows) {
      // Every tap lies in a 32-pixel stretch of a few rows: load those and pick by lane.
      const int32_t from = std::min(firstColumn, w - 32);
      const __m512i ia = _mm512_sub_epi32(xa, _mm512_set1_epi32(from));
      const __m512i ib = _mm512_sub_epi32(xb, _mm512_set1_epi32(from));
      for (int32_t r = firstRow; r <= lastUsedRow; ++r) {
        const int* line = pixels + size_t(r) * w + from;
        const __m512i left = _mm512_loadu_si512(line), right = _mm512_loadu_si512(line + 16);
        const __m512i ta = _mm512_permutex2var_epi32(left, ia, right);
        const __m512i tb = _mm512_permutex2var_epi32(left, ib, right);
        const __m512i here = _mm512_set1_epi32(r);
        const __mmask16 top = _mm512_cmpeq_epi32_mask(ya, here);
        const __mmask16 bottom = _mm512_cmpeq_epi32_mask(yb, here);
        p00 = _mm512_mask_mov_epi32(p00, top, ta);
        p10 = _mm512_mask_mov_epi32(p10, top, tb);
        p01 = _mm512_mask_mov_epi32(p01, bottom, ta);
        p11 = _mm512_mask_mov_epi32(p11, bottom, tb);
      }
    } else if (w >= 2) {
      // A tap and its right neighbour are side by side in the row: gather them as pairs, half
      // the elements. Where the neighbour is clamped onto the tap itself, at either edge, the
      // pair starts one pixel in and the lane takes the same pixel twice.
      const __m512i pairAt = ClampTo16(cx, _mm512_set1_epi32(w - 2));
      // The second row is the first, or the one above it.
      const __m512i rowA = _mm512_mullo_epi32(ya, stride);
      const __m512i rowB =
          _mm512_mask_add_epi32(rowA, _mm512_cmpneq_epi32_mask(ya, yb), rowA, stride);
      GatherPairs(pixels, _mm512_add_epi32(rowA, pairAt), lanes, &p00, &p10);
      GatherPairs(pixels, _mm512_add_epi32(rowB, pairAt), lanes, &p01, &p11);
      if (across.low < 0 || across.high > w - 2) {
        const __mmask16 pastRight = _mm512_cmpgt_epi32_mask(cx, _mm512_set1_epi32(w - 2));
        const __mmask16 pastLeft = _mm512_cmplt_epi32_mask(cx, zero);
        p00 = _mm512_mask_mov_epi32(p00, pastRight, p10);
        p01 = _mm512_mask_mov_epi32(p01, pastRight, p11);
        p10 = _mm512_mask_mov_epi32(p10, pastLeft, p00);
        p11 = _mm512_mask_mov_epi32(p11, pastLeft, p01);
      }
    } else {
      const __m512i rowA = _mm512_mullo_epi32(ya, stride), rowB = _mm512_mullo_epi32(yb, stride);
      p00 = _mm512_mask_i32gather_epi32(zero, lanes, _mm512_add_epi32(rowA, xa), pixels, 4);
      p10 = _mm512_mask_i32gather_epi32(zero, lanes, _mm512_add_epi32(rowA, xb), pixels, 4);
      p01 = _mm512_mask_i32gather_epi32(zero, lanes, _mm512_add_epi32(rowB, xa), pixels, 4);
      p11 = _mm512_mask_i32gather_epi32(zero, lanes, _mm512_add_epi32(rowB, xb), pixels, 4);
    }
    __m512i texels[2];
    for (int half = 0; half < 2; ++half) {
      const __m512i wy16 = SpreadWeight16(wy, half);
      const __m512i left = Lerp16(Unpack16(p00, half), Unpack16(p01, half), wy16);
      const __m512i right = Lerp16(Unpack16(p10, half), Unpack16(p11, half), wy16);
      texels[half] = Lerp16(left, right, SpreadWeight16(wx, half));
    }
    BlendSixteen(row + x, lanes, texels, alpha8, opaque);
  }
}

// An upright layer's run sixteen pixels at a time, as BlendUprightRunAvx2; the two taps of a
// chunk are picked out of two loads of the mixed row wherever they lie within 32 pixels (any
// zoom or shift short of halving the picture), instead of two 16-element gathers.
__attribute__((target("avx512f,avx512bw"))) void BlendUprightRunAvx512(const ComposeFrame& frame,
                                                                       const LayerMap& map,
                                                                       const Run& run,
                                                                       uint32_t* row,
                                                                       uint32_t* mixed) {
  const int32_t w = frame.width, h = frame.height;
  const int32_t fy = int32_t(std::floor(run.texelY0));
  const int32_t ya = std::clamp(fy >> 8, 0, h - 1), yb = std::clamp((fy >> 8) + 1, 0, h - 1);
  const uint32_t* top = frame.pixels + size_t(ya) * w;
  const uint32_t* bottom = frame.pixels + size_t(yb) * w;
  const int32_t* columnA = map.columnA.data();
  const int32_t* columnB = map.columnB.data();
  const int32_t* weight = map.columnWeight.data();

  const int32_t from = std::min(columnA[run.begin], columnA[run.end - 1]);
  const int32_t to = std::max(columnB[run.begin], columnB[run.end - 1]) + 1;
  const __m512i wy16 = _mm512_set1_epi16(int16_t((fy & 255) << 7));
  for (int32_t x = from; x < to; x += 16) {
    const __mmask16 lanes = to - x >= 16 ? __mmask16(0xffff) : __mmask16((1u << (to - x)) - 1);
    const __m512i a = _mm512_maskz_loadu_epi32(lanes, top + x);
    const __m512i b = _mm512_maskz_loadu_epi32(lanes, bottom + x);
    const __m512i low = Lerp16(Unpack16(a, 0), Unpack16(b, 0), wy16);
    const __m512i high = Lerp16(Unpack16(a, 1), Unpack16(b, 1), wy16);
    _mm512_mask_storeu_epi32(mixed + x, lanes, _mm512_packus_epi16(low, high));
  }

  const __m512i alpha8 = _mm512_set1_epi16(int16_t(run.alpha8));
  const bool opaque = frame.opaque;
  const __m512i zero = _mm512_setzero_si512();
  const int* source = reinterpret_cast<const int*>(mixed);
  for (int32_t x = run.begin; x < run.end; x += 16) {
    const __mmask16 lanes =
        run.end - x >= 16 ? __mmask16(0xffff) : __mmask16((1u << (run.end - x)) - 1);
    const __m512i ia = _mm512_maskz_loadu_epi32(lanes, columnA + x);
    const __m512i ib = _mm512_maskz_loadu_epi32(lanes, columnB + x);
    const __m512i wx = Weight128(_mm512_maskz_loadu_epi32(lanes, weight + x));
    const int32_t last = std::min(run.end, x + 16) - 1;
    const int32_t low = std::min(columnA[x], columnA[last]);
    const int32_t high = std::max(columnB[x], columnB[last]);
    __m512i pa, pb;
    if (w >= 32 && high - low < 32) {
      // The taps lie in a 32-pixel stretch of the mixed row: two loads, picked by lane.
      const int32_t first = std::min(low, w - 32);
      const __m512i left = _mm512_loadu_si512(source + first);
      const __m512i right = _mm512_loadu_si512(source + first + 16);
      const __m512i shift = _mm512_set1_epi32(first);
      pa = _mm512_permutex2var_epi32(left, _mm512_sub_epi32(ia, shift), right);
      pb = _mm512_permutex2var_epi32(left, _mm512_sub_epi32(ib, shift), right);
    } else {
      pa = _mm512_mask_i32gather_epi32(zero, lanes, ia, source, 4);
      pb = _mm512_mask_i32gather_epi32(zero, lanes, ib, source, 4);
    }
    const __m512i texels[2] = {Lerp16(Unpack16(pa, 0), Unpack16(pb, 0), SpreadWeight16(wx, 0)),
                               Lerp16(Unpack16(pa, 1), Unpack16(pb, 1), SpreadWeight16(wx, 1))};
    BlendSixteen(row + x, lanes, texels, alpha8, opaque);
  }
}
