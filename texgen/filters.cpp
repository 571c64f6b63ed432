// filters.cpp — value and neighbourhood filters.
//
// The neighbourhood filters copy src into the scratch buffer and read only that copy, so src
// and dst may be the same layer; every neighbourhood wraps around the edges. Sums are
// 32-bit integers and the divisions of non-negative sums by powers of two are shifts.
#include "texgen/filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "texgen/layers.h"
#include "texgen/row_bands.h"
#include "texgen/wide_loops.h"

namespace {

// The 3 x 3 neighbourhood of one channel: n[dy + 1][dx + 1] = S(x + dx, y + dy), wrapped.
using Neighbourhood = int32_t[3][3];

// One row of a filter: out[i] = f(neighbourhood of byte i) for the 3 * width bytes of a row,
// given the scratch rows above, at and below it. Inside the row the neighbours of byte i are
// bytes i - 3 and i + 3, a plain loop the compiler vectorises; the first and last pixel wrap.
template <typename Kernel>
TEX_WIDE_LOOPS void filterRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down,
                              uint8_t* out, int32_t width, Kernel f) {
  const uint8_t* rows[3] = {up, mid, down};
  const int32_t bytes = 3 * width;
  auto wrapped = [&](int32_t x) {
    const int32_t cols[3] = {3 * ((x - 1) & widthMask), 3 * x, 3 * ((x + 1) & widthMask)};
    for (int c = 0; c < 3; ++c) {
      Neighbourhood n;
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) n[dy][dx] = rows[dy][cols[dx] + c];
      out[3 * x + c] = static_cast<uint8_t>(f(n));
    }
  };
  wrapped(0);
  for (int32_t i = 3; i < bytes - 3; ++i) {
    const Neighbourhood n = {{up[i - 3], up[i], up[i + 3]},
                             {mid[i - 3], mid[i], mid[i + 3]},
                             {down[i - 3], down[i], down[i + 3]}};
    out[i] = static_cast<uint8_t>(f(n));
  }
  if (width > 1) wrapped(width - 1);
}

// Copies src to the scratch buffer, then calls f(n) for every pixel and channel of dst and
// stores its result (already in 0 … 255).
template <typename Kernel>
void filter3x3(int src, int dst, Kernel f) {
  copyLayer(src, TexScratchLayer);
  forRowBands(layerHeight, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
      filterRow(pixelAt(TexScratchLayer, 0, y - 1), pixelAt(TexScratchLayer, 0, y),
                pixelAt(TexScratchLayer, 0, y + 1), pixelAt(dst, 0, y), layerWidth, f);
  });
}

int32_t clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Doubled edge magnitude, saturating at 255.
int32_t edgeValue(int32_t a, int32_t b) {
  const int32_t v2 = 2 * std::abs(a - b);
  return v2 < 256 ? v2 : 255;
}

}  // namespace

void invertLayer(int src, int dst) {
  const uint8_t* in = layers[src].data();
  uint8_t* out = layers[dst].data();
  const size_t bytes = layerBytes();
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(255 - in[i]);
}

void woodLayer(int src, int dst, int rotation) {
  // Shift counts are taken modulo 32, as the 32-bit shift instructions do, so every
  // rotation value is defined; 0 … 8 are the meaningful ones.
  const uint32_t left = static_cast<uint32_t>(rotation) & 31u;
  const uint32_t right = static_cast<uint32_t>(8 - static_cast<int64_t>(rotation)) & 31u;
  const uint8_t* in = layers[src].data();
  uint8_t* out = layers[dst].data();
  const size_t bytes = layerBytes();
  for (size_t i = 0; i < bytes; ++i) {
    const uint32_t v = in[i];
    out[i] = static_cast<uint8_t>((v << left) | (v >> right));
  }
}

void embossLayer(int src, int dst) {
  filter3x3(src, dst, [](const Neighbourhood& n) {
    const int32_t gx = 128 + (n[0][2] + n[1][2] + n[2][2]) - (n[0][0] + n[1][0] + n[2][0]);
    const int32_t gy = 128 + (n[2][0] + n[2][1] + n[2][2]) - (n[0][0] + n[0][1] + n[0][2]);
    const uint32_t v = intSqrt(static_cast<uint32_t>(gx * gx + gy * gy));
    return static_cast<int32_t>(v > 255 ? 255 : v);
  });
}

void blurLayer(int src, int dst) {
  filter3x3(src, dst, [](const Neighbourhood& n) {
    return (n[0][0] + 2 * n[0][1] + n[0][2] + 2 * n[1][0] + 4 * n[1][1] + 2 * n[1][2] + n[2][0] +
            2 * n[2][1] + n[2][2]) >>
           4;
  });
}

void sharpenLayer(int src, int dst) {
  filter3x3(src, dst, [](const Neighbourhood& n) {
    const int32_t v = ((5 * n[1][1]) >> 1) - ((n[0][0] + n[0][2] + n[2][0] + n[2][2]) >> 3) -
                      ((n[0][1] + n[2][1] + n[1][0] + n[1][2]) >> 2);
    return clamp255(v);
  });
}

void edgeHLayer(int src, int dst) {
  filter3x3(src, dst, [](const Neighbourhood& n) {
    return edgeValue(n[0][0] + 2 * n[0][1] + n[0][2], n[2][0] + 2 * n[2][1] + n[2][2]);
  });
}

void edgeVLayer(int src, int dst) {
  filter3x3(src, dst, [](const Neighbourhood& n) {
    return edgeValue(n[0][0] + 2 * n[1][0] + n[2][0], n[0][2] + 2 * n[1][2] + n[2][2]);
  });
}

void medianLayer(int src, int dst) {
  filter3x3(src, dst, [](const Neighbourhood& n) {
    // The fifth largest of nine (what a five-slot running list of the largest values ends
    // with), by the classic 19-exchange median network.
    int32_t v[9] = {n[0][0], n[0][1], n[0][2], n[1][0], n[1][1], n[1][2], n[2][0], n[2][1], n[2][2]};
    // Each exchange as a minimum and a maximum, not a branch, so the rows vectorise.
    auto order = [&v](int i, int j) {
      const int32_t lo = v[i] < v[j] ? v[i] : v[j];
      const int32_t hi = v[i] < v[j] ? v[j] : v[i];
      v[i] = lo;
      v[j] = hi;
    };
    order(1, 2); order(4, 5); order(7, 8); order(0, 1); order(3, 4); order(6, 7);
    order(1, 2); order(4, 5); order(7, 8); order(0, 3); order(5, 8); order(4, 7);
    order(3, 6); order(1, 4); order(2, 5); order(4, 7); order(4, 2); order(6, 4);
    order(4, 2);
    return v[4];
  });
}

void erodeLayer(int src, int dst) {
  filter3x3(src, dst, [](const Neighbourhood& n) {
    int32_t m = n[0][0];
    for (int k = 1; k < 9; ++k) m = n[k / 3][k % 3] < m ? n[k / 3][k % 3] : m;
    return m;
  });
}

void dilateLayer(int src, int dst) {
  filter3x3(src, dst, [](const Neighbourhood& n) {
    int32_t m = n[0][0];
    for (int k = 1; k < 9; ++k) m = n[k / 3][k % 3] > m ? n[k / 3][k % 3] : m;
    return m;
  });
}

void motionBlur(int src, int dst, int radius) {
  // The triangle weights r + 1 - |i| are a box of r + 1 taps run twice, so each row costs
  // O(W) whatever the radius: box(x) = S(x) + S(x - 1) + … + S(x - r), and
  // dst(x) = box(x) + box(x + 1) + … + box(x + r), all wrapping along the row. The sums are
  // exact integers, so the result equals the direct weighted sum.
  copyLayer(src, TexScratchLayer);
  const int64_t taps = static_cast<int64_t>(radius) + 1;
  const int64_t W = layerWidth;
  const int64_t fullTurns = taps / W;
  const int64_t rest = taps % W;
  const int64_t divisor = taps * taps;
  // Column x - rest and x + rest - 1, wrapped, step along with x instead of being divided
  // out for every pixel.
  const int64_t behindStart = (W - rest) % W;
  const int64_t aheadStart = (rest + W - 1) % W;
  forRowBands(layerHeight, [&](int32_t y0, int32_t y1) {
    std::vector<int64_t> row(static_cast<size_t>(W)), box(static_cast<size_t>(W));
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* in = pixelAt(TexScratchLayer, 0, y);
      uint8_t* out = pixelAt(dst, 0, y);
      for (int c = 0; c < 3; ++c) {
        int64_t rowSum = 0;
        for (int64_t x = 0; x < W; ++x) rowSum += row[x] = in[3 * x + c];
        // box(x) over the taps x - r … x: full turns of the row plus a window of `rest`.
        int64_t window = 0;
        for (int64_t b = 0; b < rest; ++b) window += row[(W - b) % W];
        int64_t boxSum = 0;
        int64_t behind = behindStart;
        for (int64_t x = 0; x < W; ++x) {
          if (x > 0) {
            if (++behind == W) behind = 0;
            window += row[x] - row[behind];
          }
          boxSum += box[x] = fullTurns * rowSum + window;
        }
        // dst(x) over box(x … x + r), the same way.
        window = 0;
        for (int64_t a = 0; a < rest; ++a) window += box[a];
        int64_t ahead = aheadStart;
        for (int64_t x = 0; x < W; ++x) {
          if (x > 0) {
            if (++ahead == W) ahead = 0;
            window += box[ahead] - box[x - 1];
          }
          out[3 * x + c] = static_cast<uint8_t>((fullTurns * boxSum + window) / divisor);
        }
      }
    }
  });
}

namespace {

// The blend of one pixel of makeTilable: it depends on the squared distance from the centre
// only. Inside the disc the destination keeps its pixel.
struct TileBlend {
  bool inside;
  float a, b;         // weights of the three mirror images and of the pixel itself
  bool exactInDouble;  // b * self + a * mirrors is exact in double for every channel value
};

TileBlend tileBlend(int64_t d2, int32_t r2, float k) {
  const float d = static_cast<float>(static_cast<long double>(d2) - r2);
  if (d <= 0.0f) return TileBlend{true, 0.0f, 0.0f, false};
  const float t = static_cast<float>(static_cast<long double>(d) * k);
  float a, b;
  if (t > 0.75f) {
    a = 0.25f;
    b = 0.25f;
  } else {
    b = static_cast<float>(1.0L - t);
    a = static_cast<float>(t * 0.333333L);
  }
  // Weights up to 2^12 in size that are whole multiples of 2^-30 (all from 2^-7 up, so all
  // but the smallest weights near the disc) give products that are multiples of 2^-30 below 2^22:
  // the sum has at most 52 bits, exact in double as in extended precision, and so is its
  // truncation.
  auto fits = [](float w) {
    const double scaled = static_cast<double>(w) * 0x1p30;
    return std::fabs(w) <= 4096.0f && std::trunc(scaled) == scaled;
  };
  const bool exact = fits(a) && fits(b);
  return TileBlend{false, a, b, exact};
}

}  // namespace

void makeTilable(int src, int dst, int border) {
  copyLayer(src, TexScratchLayer);
  const int32_t halfW = layerWidth / 2;
  const int32_t halfH = layerHeight / 2;
  const int32_t r = halfW - border;
  const int32_t r2 = r * r;
  const float D = static_cast<float>(static_cast<long double>(halfW) * halfH - r2);
  const float k = D == 0.0f ? 75000.0f : static_cast<float>(0.75L / D);
  const int32_t W = layerWidth;
  const int32_t H = layerHeight;
  // A pixel's blend depends on ex^2 + ey^2 only, so a row is symmetric about the centre
  // column: its blends are worked out once per column offset.
  forRowBands(H, [&](int32_t rowStart, int32_t rowEnd) {
    std::vector<TileBlend> byOffset(static_cast<size_t>(halfW) + 1);
    for (int32_t y = rowStart; y < rowEnd; ++y) {
      const int32_t ey = y - halfH;
      for (int32_t offset = 0; offset <= halfW; ++offset)
        byOffset[offset] = tileBlend(int64_t(offset) * offset + int64_t(ey) * ey, r2, k);
      for (int32_t x = 0; x < W; ++x) {
        const TileBlend& blend = byOffset[x < halfW ? halfW - x : x - halfW];
        if (blend.inside) continue;
        const uint8_t* self = pixelAt(TexScratchLayer, x, y);
        const uint8_t* mx = pixelAt(TexScratchLayer, W - 1 - x, y);
        const uint8_t* mxy = pixelAt(TexScratchLayer, W - 1 - x, H - 1 - y);
        const uint8_t* my = pixelAt(TexScratchLayer, x, H - 1 - y);
        uint8_t* out = pixelAt(dst, x, y);
        for (int c = 0; c < 3; ++c) {
          const int32_t mirrors = mx[c] + mxy[c] + my[c];
          if (blend.exactInDouble) {
            const double v = static_cast<double>(blend.b) * self[c] + static_cast<double>(blend.a) * mirrors;
            out[c] = static_cast<uint8_t>(static_cast<int64_t>(v));
          } else {
            const long double v = static_cast<long double>(blend.b) * self[c] +
                                  static_cast<long double>(blend.a) * mirrors;
            out[c] = static_cast<uint8_t>(truncateToInt(v));
          }
        }
      }
    }
  });
}
