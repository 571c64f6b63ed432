// overlay_compose.cpp — blending the blur layers in memory, a band of rows per thread.
#include "engine/fx/overlay_compose.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {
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

LayerMap MapLayer(const ComposeLayer& layer, const ComposeFrame& frame) {
  // Window position of a pixel centre: x + 0.5 across, height - r - 0.5 down.
  const double ex = layer.x[3] - layer.x[0], ey = layer.y[3] - layer.y[0];  // top edge
  const double fx = layer.x[1] - layer.x[0], fy = layer.y[1] - layer.y[0];  // left edge
  const double det = ex * fy - ey * fx;
  auto across = [&](double x, double r) {
    const double px = x + 0.5 - layer.x[0], py = frame.height - r - 0.5 - layer.y[0];
    return det != 0 ? (px * fy - py * fx) / det : -1.0;
  };
  auto down = [&](double x, double r) {
    const double px = x + 0.5 - layer.x[0], py = frame.height - r - 0.5 - layer.y[0];
    return det != 0 ? (ex * py - ey * px) / det : -1.0;
  };
  auto fit = [](auto f) {
    const double c = f(0, 0);
    return Affine{f(1, 0) - c, f(0, 1) - c, c};
  };
  const double size = frame.textureSize;
  auto texelX = [&](double x, double r) {
    return ((layer.s0 + (layer.s1 - layer.s0) * across(x, r)) * size - 0.5) * 256;
  };
  auto texelY = [&](double x, double r) {
    return ((layer.t1 + (layer.t0 - layer.t1) * down(x, r)) * size - 0.5) * 256;
  };
  // GL turns the colour's alpha into a byte before it modulates the texture.
  const float alpha = std::clamp(layer.alpha, 0.0f, 1.0f);
  LayerMap map;
  map.across = fit(across);
  map.down = fit(down);
  map.texelX = fit(texelX);
  map.texelY = fit(texelY);
  map.alpha8 = int32_t(std::lrint(alpha * 255.0f));
  map.upright = map.texelY.ax == 0 && map.texelX.ar == 0;
  if (map.upright) {
    // The same single-float sums as the per-pixel loops, so every path takes the same taps.
    const float first = float(map.texelX.c), step = float(map.texelX.ax);
    const int32_t w = frame.width;
    map.columnA.resize(size_t(w));
    map.columnB.resize(size_t(w));
    map.columnWeight.resize(size_t(w));
    for (int32_t x = 0; x < w; ++x) {
      const int32_t fx = int32_t(std::floor(first + step * float(x)));
      map.columnA[size_t(x)] = std::clamp(fx >> 8, 0, w - 1);
      map.columnB[size_t(x)] = std::clamp((fx >> 8) + 1, 0, w - 1);
      map.columnWeight[size_t(x)] = fx & 255;
    }
  }
  return map;
}

constexpr double EdgeGrid = 1 << 24;

// Narrows [begin, end) to the columns x whose value a * x + k lies in [0, 1), or in (0, 1] with
// `closedAtOne`. A pixel centre exactly on an edge counts as GL's rasteriser counts it for an
// upright quad: inside on the left and bottom edges, outside on the right and top ones.
void ClipColumns(double a, double k, bool closedAtOne, int32_t* begin, int32_t* end) {
  auto inside = [&](int32_t x) {
    // The fitted coefficients carry rounding of a few ulps; an edge that falls on a pixel centre
    // must still be seen exactly there.
    const double v = std::nearbyint((a * x + k) * EdgeGrid) / EdgeGrid;
    return closedAtOne ? v > 0 && v <= 1 : v >= 0 && v < 1;
  };
  if (a != 0) {
    // Solve roughly, then settle the two edge pixels by the exact test.
    double lo = -k / a, hi = (1 - k) / a;
    if (a < 0) std::swap(lo, hi);
    lo = std::max(lo - 1, double(*begin));
    hi = std::min(hi + 1, double(*end));
    if (lo >= hi) {
      *end = *begin;
      return;
    }
    *begin = int32_t(std::floor(lo));
    *end = int32_t(std::ceil(hi));
  }
  while (*begin < *end && !inside(*begin)) ++*begin;
  while (*end > *begin && !inside(*end - 1)) --*end;
}

Run RowRun(const LayerMap& map, int32_t width, int32_t row) {
  Run run = {0, width, 0, 0, 0, 0, map.alpha8};
  ClipColumns(map.across.ax, map.across.ar * row + map.across.c, false, &run.begin, &run.end);
  ClipColumns(map.down.ax, map.down.ar * row + map.down.c, true, &run.begin, &run.end);
  run.texelX0 = float(map.texelX.ar * row + map.texelX.c);
  run.texelXStep = float(map.texelX.ax);
  run.texelY0 = float(map.texelY.ar * row + map.texelY.c);
  run.texelYStep = float(map.texelY.ax);
  return run;
}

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

// The reference: every pixel's four taps fetched and mixed down the columns, then across.
void BlendRunPlain(const ComposeFrame& frame, const Run& run, uint32_t* row) {
  const int32_t w = frame.width, h = frame.height;
  for (int32_t x = run.begin; x < run.end; ++x) {
    const int32_t fx = int32_t(std::floor(run.texelX0 + run.texelXStep * float(x)));
    const int32_t fy = int32_t(std::floor(run.texelY0 + run.texelYStep * float(x)));
    const int32_t x0 = fx >> 8, y0 = fy >> 8;
    const uint32_t wx = uint32_t(fx & 255), wy = uint32_t(fy & 255);
    const int32_t xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
    const int32_t ya = std::clamp(y0, 0, h - 1), yb = std::clamp(y0 + 1, 0, h - 1);
    const uint32_t* top = frame.pixels + size_t(ya) * w;
    const uint32_t* bottom = frame.pixels + size_t(yb) * w;
    const uint32_t left = LerpPixel(top[xa], bottom[xa], wy);
    const uint32_t right = LerpPixel(top[xb], bottom[xb], wy);
    row[x] = BlendPixel(row[x], LerpPixel(left, right, wx), uint32_t(run.alpha8));
  }
}

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The same arithmetic as BlendRunPlain, eight pixels at a time in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i Div255(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) inline __m256i Lerp8(__m256i a, __m256i b, __m256i w) {
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, inverse), _mm256_mullo_epi16(b, w));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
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

// Eight sampled texels, as the two unpacked halves, blended over the eight pixels at `at`.
__attribute__((target("avx2"))) inline void BlendEight(uint32_t* at, const __m256i (&texels)[2],
                                                       __m256i alpha8) {
  const __m256i spreadAlpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14,
                                               15, 6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15,
                                               14, 15);
  __m256i* target = reinterpret_cast<__m256i*>(at);
  const __m256i d = _mm256_loadu_si256(target);
  __m256i halves[2];
  for (int half = 0; half < 2; ++half) {
    const __m256i a =
        Div255(_mm256_mullo_epi16(_mm256_shuffle_epi8(texels[half], spreadAlpha), alpha8));
    const __m256i v = _mm256_blend_epi16(texels[half], a, 0x88);
    const __m256i kept = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    halves[half] = _mm256_adds_epu16(Div255(_mm256_mullo_epi16(v, a)),
                                     Div255(_mm256_mullo_epi16(Unpack(d, half), kept)));
  }
  _mm256_storeu_si256(target, _mm256_packus_epi16(halves[0], halves[1]));
}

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
    const __m256i fx = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(x0f, _mm256_mul_ps(xStep, xs))));
    const __m256i fy = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(y0f, _mm256_mul_ps(yStep, xs))));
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
    BlendEight(row + x, texels, alpha8);
  }
  Run rest = run;
  rest.begin = vectorEnd;
  BlendRunPlain(frame, rest, row);
}

// An upright layer's run: the two source rows mixed once into `mixed` over the columns the run
// reads, then two taps per pixel from there. The same sums as BlendRunPlain.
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
    const __m256i pa = _mm256_i32gather_epi32(source, ia, 4);
    const __m256i pb = _mm256_i32gather_epi32(source, ib, 4);
    const __m256i texels[2] = {Lerp8(Unpack(pa, 0), Unpack(pb, 0), SpreadWeight(wx, 0)),
                               Lerp8(Unpack(pa, 1), Unpack(pb, 1), SpreadWeight(wx, 1))};
    BlendEight(row + x, texels, alpha8);
  }
  for (; x < run.end; ++x)
    row[x] = BlendPixel(row[x], LerpPixel(mixed[columnA[x]], mixed[columnB[x]], uint32_t(weight[x])),
                        uint32_t(run.alpha8));
}

void ComposeRows(const ComposeFrame& frame, const std::vector<LayerMap>& maps, uint32_t* out,
                 int32_t firstRow, int32_t endRow, bool simd) {
  const int32_t w = frame.width;
  std::vector<uint32_t> mixed(static_cast<size_t>(w));
  for (int32_t r = firstRow; r < endRow; ++r) {
    uint32_t* row = out + size_t(r) * w;
    std::memcpy(row, frame.pixels + size_t(r) * w, size_t(w) * 4);
    for (const LayerMap& map : maps) {
      const Run run = RowRun(map, w, r);
      if (run.begin >= run.end || run.alpha8 == 0) continue;
      if (simd && map.upright)
        BlendUprightRunAvx2(frame, map, run, row, mixed.data());
      else if (simd)
        BlendRunAvx2(frame, run, row);
      else
        BlendRunPlain(frame, run, row);
    }
  }
}
}  // namespace

bool ComposeHasSimd() { return CpuHasAvx2(); }

void ComposeLayers(const ComposeFrame& frame, const ComposeLayer* layers, int32_t count,
                   uint32_t* out, ComposeKernel kernel, int threads) {
  std::vector<LayerMap> maps;
  maps.reserve(size_t(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) maps.push_back(MapLayer(layers[i], frame));
  const bool simd = kernel == ComposeKernel::Simd && CpuHasAvx2();
  threads = std::clamp(threads, 1, std::max(frame.height, 1));
  std::vector<std::thread> helpers;
  auto bandStart = [&](int band) { return int32_t(int64_t(frame.height) * band / threads); };
  for (int band = 1; band < threads; ++band)
    helpers.emplace_back(ComposeRows, std::cref(frame), std::cref(maps), out, bandStart(band),
                         bandStart(band + 1), simd);
  ComposeRows(frame, maps, out, 0, bandStart(1), simd);
  for (std::thread& helper : helpers) helper.join();
}
