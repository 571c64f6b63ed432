// distortions.cpp — operations that move pixels (codes 40 ... 49).
//
// Arithmetic between the rounding points runs in long double (80-bit on x86); values are
// rounded to single precision exactly where the generator keeps a single, because a recipe
// must give the same pixels on every run and moving a rounding point changes them.
#include "texgen/distortions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "texgen/layers.h"
#include "texgen/row_bands.h"
#include "texgen/sample_row.h"
#include "texgen/single_rounding.h"

namespace {

using Ext = long double;

inline float single(Ext v) { return static_cast<float>(v); }

// Sample of the scratch copy, for the distortions that displace a copy of src.
inline Rgb sampleCopy(float x, float y) { return sampleLayer(TexScratchLayer, x, y); }

// Wrapped coordinate x + offset. The sum is formed in unsigned 32-bit arithmetic: the masked
// result is the same as the machine's two's-complement sum, and no offset can overflow it.
inline int32_t wrapAdd(int32_t x, uint32_t offset, int32_t mask) {
  return static_cast<int32_t>((static_cast<uint32_t>(x) + offset) & static_cast<uint32_t>(mask));
}

// Copies count pixels of row ys, starting at column xs, to the same columns of row yd.
void copyRowSegment(int layer, int32_t xs, int32_t ys, int32_t yd, int32_t count) {
  std::memmove(pixelAt(layer, xs, yd), pixelAt(layer, xs, ys), static_cast<size_t>(count) * 3);
}

}  // namespace

void sineDistort(int src, int dst, float fy, float ax, float fx, float ay) {
  copyLayer(src, TexScratchLayer);
  // The column's sine is the same in every row: one per column, not per pixel. fx * x is
  // exact in double as well (a single times a column number).
  std::vector<double> columnSine(static_cast<size_t>(layerWidth));
  for (int32_t x = 0; x < layerWidth; ++x) columnSine[x] = std::sin(static_cast<double>(fx) * x);
  forRowBands(layerHeight, [&](int32_t y0, int32_t y1) {
    std::vector<float> xs(static_cast<size_t>(layerWidth)), ys(static_cast<size_t>(layerWidth));
    for (int32_t y = y0; y < y1; ++y) {
      const float ox = single(ax * std::sin(static_cast<Ext>(fy) * y));
      for (int32_t x = 0; x < layerWidth; ++x) {
        xs[x] = single(static_cast<Ext>(ox) + x);
        ys[x] = singleOf(y + ay * columnSine[x], doubleErrorBound(std::fabs(ay) + y),
                         [&] { return y + ay * std::sin(static_cast<Ext>(fx) * x); });
      }
      sampleLayerRow(TexScratchLayer, xs.data(), ys.data(), layerWidth, pixelAt(dst, 0, y));
    }
  });
}

namespace {

// The turn of one twirled pixel; it depends only on the squared distance from the centre.
struct TwirlTurn {
  bool turns;  // inside the circle; outside the pixel is copied
  float cs, sn;
};

TwirlTurn twirlTurn(int32_t d2, int32_t halfW, float strength, float c) {
  const float r = fastSqrt(static_cast<float>(d2));
  const float t = single(halfW - static_cast<Ext>(r));
  if (t <= 0.0f) return TwirlTurn{false, 0.0f, 0.0f};
  const float a = single(static_cast<Ext>(strength) * t * t * c);
  const double cd = std::cos(static_cast<double>(a));
  const double sd = std::sin(static_cast<double>(a));
  const float cs = singleOf(cd, doubleErrorBound(cd), [=] { return std::cos(static_cast<Ext>(a)); });
  const float sn = singleOf(sd, doubleErrorBound(sd), [=] { return std::sin(static_cast<Ext>(a)); });
  return TwirlTurn{true, cs, sn};
}

}  // namespace

void twirlLayer(int src, int dst, float strength, float radiusScale) {
  copyLayer(src, TexScratchLayer);
  const int32_t halfW = layerWidth / 2;
  const int32_t halfH = layerHeight / 2;
  const Ext area2 = 2.0L * layerWidth * layerHeight;
  const float c = single(1.0L / (radiusScale * std::sqrt(area2)));
  // dx * dx + dy * dy is an integer below 2^24, exact in single: the turn is a function of
  // it. Where its range is smaller than the layer, each squared distance that occurs is
  // turned once into a table (the sine and cosine were most of the cost).
  const int64_t largestD2 = int64_t(halfW) * halfW + int64_t(halfH) * halfH;
  std::vector<TwirlTurn> turns;
  if (largestD2 < int64_t(layerWidth) * layerHeight) {
    std::vector<uint8_t> occurs(static_cast<size_t>(largestD2) + 1);
    for (int32_t ay = 0; ay <= halfH; ++ay)
      for (int32_t ax = 0; ax <= halfW; ++ax) occurs[ax * ax + ay * ay] = 1;
    turns.resize(occurs.size());
    forRowBands(static_cast<int32_t>(turns.size()), [&](int32_t d0, int32_t d1) {
      for (int32_t d2 = d0; d2 < d1; ++d2)
        if (occurs[d2]) turns[d2] = twirlTurn(d2, halfW, strength, c);
    });
  }
  forRowBands(layerHeight, [&](int32_t y0, int32_t y1) {
    // The turned pixels of a row are sampled together; the others are copied.
    std::vector<float> xs(static_cast<size_t>(layerWidth)), ys(static_cast<size_t>(layerWidth));
    std::vector<int32_t> columns(static_cast<size_t>(layerWidth));
    std::vector<uint8_t> samples(static_cast<size_t>(layerWidth) * 3);
    for (int32_t y = y0; y < y1; ++y) {
      const float dy = single(y - halfH);
      int32_t n = 0;
      for (int32_t x = 0; x < layerWidth; ++x) {
        const float dx = single(x - halfW);
        const int32_t d2 = static_cast<int32_t>(static_cast<Ext>(dx) * dx + static_cast<Ext>(dy) * dy);
        const TwirlTurn turn = turns.empty() ? twirlTurn(d2, halfW, strength, c) : turns[d2];
        // Outside the circle nothing turns: the pixel is copied, not resampled.
        if (!turn.turns) {
          writePixel(dst, x, y, readPixel(TexScratchLayer, x, y));
          continue;
        }
        xs[n] = single(static_cast<Ext>(dx) * turn.cs - static_cast<Ext>(dy) * turn.sn + halfW);
        ys[n] = single(static_cast<Ext>(dx) * turn.sn + static_cast<Ext>(dy) * turn.cs + halfH);
        columns[n++] = x;
      }
      sampleLayerRow(TexScratchLayer, xs.data(), ys.data(), n, samples.data());
      for (int32_t k = 0; k < n; ++k)
        writePixel(dst, columns[k], y, Rgb{samples[3 * k], samples[3 * k + 1], samples[3 * k + 2]});
    }
  });
}

void mapDistort(int src, int map, int dst, float xScale, float yScale) {
  // src is sampled directly and the result built in the scratch buffer, so dst may be src or
  // map.
  for (int32_t y = 0; y < layerHeight; ++y) {
    for (int32_t x = 0; x < layerWidth; ++x) {
      const Rgb m = readPixel(map, x, y);
      const int v = std::max(m.r, std::max(m.g, m.b));
      const float sx = single(x + static_cast<Ext>(single(static_cast<Ext>(xScale) * v)));
      const float sy = single(y + static_cast<Ext>(single(static_cast<Ext>(yScale) * v)));
      writePixel(TexScratchLayer, x, y, sampleLayer(src, sx, sy));
    }
  }
  copyLayer(TexScratchLayer, dst);
}

void tileLayer(int src, int dst) {
  for (int32_t y = 0; y < layerHeight; ++y) {
    const int32_t y2 = (2 * y) & heightMask;
    for (int32_t x = 0; x < layerWidth; ++x) {
      const int32_t x2 = (2 * x) & widthMask;
      const Rgb a = readPixel(src, x2, y2);
      const Rgb b = readPixel(src, x2 + 1, y2);
      const Rgb c = readPixel(src, x2, y2 + 1);
      const Rgb d = readPixel(src, x2 + 1, y2 + 1);
      writePixel(TexScratchLayer, x, y,
                 Rgb{static_cast<uint8_t>((a.r + b.r + c.r + d.r) / 4),
                     static_cast<uint8_t>((a.g + b.g + c.g + d.g) / 4),
                     static_cast<uint8_t>((a.b + b.b + c.b + d.b) / 4)});
    }
  }
  copyLayer(TexScratchLayer, dst);
}

void noiseDistort(int src, int dst, int seed, int bits) {
  randSeed = static_cast<uint32_t>(seed);
  // The machine masks shift counts to 5 bits; bits outside 0 ... 16 are refused before a
  // recipe runs, the mask only keeps the shift defined.
  const uint32_t shift = static_cast<uint32_t>(16 - bits) & 31u;
  for (int32_t y = 0; y < layerHeight; ++y) {
    for (int32_t x = 0; x < layerWidth; ++x) {
      const uint32_t r1 = nextRandom();
      const uint32_t r2 = nextRandom();
      // A logical shift of the two's-complement offset; after masking with a layer mask it
      // is floor((r - 32767) / 2^shift).
      const uint32_t ox = (r1 - 32767u) >> shift;
      const uint32_t oy = (r2 - 32767u) >> shift;
      writePixel(TexScratchLayer, x, y,
                 readPixel(src, wrapAdd(x, ox, widthMask), wrapAdd(y, oy, heightMask)));
    }
  }
  copyLayer(TexScratchLayer, dst);
}

void moveDistort(int src, int dst, int xOffset, int yOffset) {
  const uint32_t ox = static_cast<uint32_t>(xOffset);
  const uint32_t oy = static_cast<uint32_t>(yOffset);
  for (int32_t y = 0; y < layerHeight; ++y)
    for (int32_t x = 0; x < layerWidth; ++x)
      writePixel(TexScratchLayer, x, y,
                 readPixel(src, wrapAdd(x, ox, widthMask), wrapAdd(y, oy, heightMask)));
  copyLayer(TexScratchLayer, dst);
}

void kaleidLayer(int src, int dst, int quadrant) {
  // Any other quadrant would address rows outside the layers.
  if (quadrant < 1 || quadrant > 4) return;
  const int32_t halfW = layerWidth / 2;
  const int32_t halfH = layerHeight / 2;
  const int32_t w = layerWidth;
  const int32_t h = layerHeight;

  // The copy numbers the quadrants row by row: 1 top-left, 2 top-right, 3 bottom-left,
  // 4 bottom-right.
  const int i = quadrant - 1;
  const int32_t left = halfW * (i % 2);
  const int32_t top = halfH * (i / 2);
  if (src != dst)
    for (int32_t y = top; y < top + halfH; ++y)
      std::memcpy(pixelAt(dst, left, y), pixelAt(src, left, y), static_cast<size_t>(halfW) * 3);

  // The mirror steps go round clockwise: 0 top-left onto top-right, 1 top-right onto
  // bottom-right, 2 bottom-right onto bottom-left, 3 bottom-left onto top-left. Starting at
  // step q - 1 means quadrants 3 and 4 are overwritten by their clockwise predecessor first.
  auto mirror = [&](int step) {
    switch (step) {
      case 0:
        for (int32_t y = 0; y < halfH; ++y)
          for (int32_t x = 0; x < halfW; ++x) writePixel(dst, w - 1 - x, y, readPixel(dst, x, y));
        break;
      case 1:
        for (int32_t y = 0; y < halfH; ++y) copyRowSegment(dst, halfW, y, h - 1 - y, halfW);
        break;
      case 2:
        for (int32_t y = halfH; y < halfH + halfH; ++y)
          for (int32_t x = 0; x < halfW; ++x) writePixel(dst, x, y, readPixel(dst, w - 1 - x, y));
        break;
      default:
        for (int32_t y = 0; y < halfH; ++y) copyRowSegment(dst, 0, h - 1 - y, y, halfW);
        break;
    }
  };
  mirror(quadrant - 1);
  mirror(quadrant % 4);
  mirror((quadrant + 1) % 4);
}

void tunnelDistort(int src, int dst, float depth) {
  copyLayer(src, TexScratchLayer);
  const int32_t halfW = layerWidth / 2;
  const int32_t halfH = layerHeight / 2;
  const float k = single(layerWidth / (2.0L * static_cast<Ext>(TexPi)));
  for (int32_t y = 0; y < layerHeight; ++y) {
    const float dy = single(y - halfH);
    // The centre column has no angle; it repeats the sample of the pixel to its left. Column
    // 0 is never the centre, so u and v are always set before they are reused.
    float u = 0.0f;
    float v = 0.0f;
    for (int32_t x = 0; x < layerWidth; ++x) {
      const float dx = single(x - halfW);
      if (dx != 0.0f) {
        const float inv = single(1.0L / dx);
        // dy * inv is exact in double too; the angle lies within +-pi/2.
        const double ad = std::atan(static_cast<double>(dy) * inv);
        const float a = singleOf(ad, doubleErrorBound(ad),
                                 [=] { return std::atan(static_cast<Ext>(dy) * inv); });
        const Ext around = static_cast<Ext>(a) * k;
        u = inv > 0.0f ? single(around + halfW) : single(around);
        const double depthScale = static_cast<double>(depth) * inv;
        const double vd = std::fabs(std::cos(static_cast<double>(a)) * depthScale);
        v = singleOf(vd, doubleErrorBound(vd),
                     [=] { return std::fabs(std::cos(static_cast<Ext>(a)) * depth * inv); });
      }
      writePixel(dst, x, y, sampleCopy(u, v));
    }
  }
}

void sculptureLayer(int src, int dst) {
  copyLayer(src, TexScratchLayer);
  // 127.5 / pi in single precision.
  const float k = 40.58451080322265625f;
  for (int32_t y = 0; y < layerHeight; ++y) {
    for (int32_t x = 0; x < layerWidth; ++x) {
      const uint8_t* up = pixelAt(TexScratchLayer, 0, y - 1);
      const uint8_t* mid = pixelAt(TexScratchLayer, 0, y);
      const uint8_t* down = pixelAt(TexScratchLayer, 0, y + 1);
      const size_t l = 3 * static_cast<size_t>((x - 1) & widthMask);
      const size_t c = 3 * static_cast<size_t>(x);
      const size_t r = 3 * static_cast<size_t>((x + 1) & widthMask);
      uint8_t* out = pixelAt(dst, x, y);
      for (int ch = 0; ch < 3; ++ch) {
        const int gx = (up[l + ch] + 2 * mid[l + ch] + down[l + ch]) -
                       (up[r + ch] + 2 * mid[r + ch] + down[r + ch]);
        const int gy = (up[l + ch] + 2 * up[c + ch] + up[r + ch]) -
                       (down[l + ch] + 2 * down[c + ch] + down[r + ch]);
        int value;
        if (gx == 0) {
          value = gy > 0 ? 196 : (gy == 0 ? 128 : 64);
        } else {
          const double ad = std::atan(static_cast<double>(gy) / gx);
          const float a = singleOf(ad, doubleErrorBound(ad),
                                   [=] { return std::atan(static_cast<Ext>(gy) / gx); });
          // The right half of the circle is centred on 127.5; the left half comes out
          // negative for a falling gradient and wraps into the top of the byte range.
          const Ext scaled = gx > 0 ? 127.5L + static_cast<Ext>(k) * a : static_cast<Ext>(k) * a;
          value = static_cast<int>(scaled);
        }
        out[ch] = static_cast<uint8_t>(value);
      }
    }
  }
}

void logPolLayer(int src, int dst) {
  const float k = single(2.0L * static_cast<Ext>(TexPi) / layerHeight);
  const float cx = single(layerWidth / 2);
  const float cy = single(layerHeight / 2);
  // A column is an angle, the same in every row: its cosine and sine once per column.
  struct Angle { float a; double cos, sin; };
  std::vector<Angle> column(static_cast<size_t>(layerWidth));
  for (int32_t x = 0; x < layerWidth; ++x) {
    const float a = single(static_cast<Ext>(x) * k);
    column[x] = {a, std::cos(static_cast<double>(a)), std::sin(static_cast<double>(a))};
  }
  for (int32_t y = 0; y < layerHeight; ++y) {
    const float r = single(std::exp(static_cast<Ext>(y) * k));
    const double bound = doubleErrorBound(static_cast<double>(r) + cx + cy);
    for (int32_t x = 0; x < layerWidth; ++x) {
      const float a = column[x].a;
      const float sx = singleOf(r * column[x].cos + cx, bound,
                                [=] { return r * std::cos(static_cast<Ext>(a)) + cx; });
      const float sy = singleOf(r * column[x].sin + cy, bound,
                                [=] { return r * std::sin(static_cast<Ext>(a)) + cy; });
      writePixel(TexScratchLayer, x, y, sampleLayer(src, sx, sy));
    }
  }
  copyLayer(TexScratchLayer, dst);
}
