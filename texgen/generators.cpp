// generators.cpp — the nine operations that fill a layer with new content.
//
// Every value the operations keep in single precision is rounded with a float cast at that
// point; everything in between runs in long double (80-bit on this machine), and literal
// constants are extended values, as the generator has always computed them.
#include "texgen/generators.h"

#include <cmath>
#include <vector>

#include "texgen/layers.h"
#include "texgen/row_bands.h"

namespace {

// The grid pass of subPlasma: one random value (three with colour) every step pixels.
void plasmaGrid(int layer, int step, uint32_t mask, bool colour) {
  for (int32_t y = 0; y < layerHeight; y += step) {
    for (int32_t x = 0; x < layerWidth; x += step) {
      const uint8_t red = static_cast<uint8_t>(nextRandom() & mask);
      uint8_t green = red;
      uint8_t blue = red;
      if (colour) {
        green = static_cast<uint8_t>(nextRandom() & mask);
        blue = static_cast<uint8_t>(nextRandom() & mask);
      }
      writePixel(layer, x, y, Rgb{red, green, blue});
    }
  }
}

// The interpolation pass where the cells tile the layer exactly (step divides both sides):
// no cell overlaps another, so every pixel row is computed on its own, rows are shared
// between two threads, and the blend weights of a position inside the cell come from one
// table. The corners are read from a copy of the grid, so no thread reads a pixel another
// writes.
void plasmaInterpolateTiled(int layer, int step, const std::vector<float>& axisWeight) {
  const int32_t cellsX = layerWidth / step;
  const int32_t cellsY = layerHeight / step;
  std::vector<Rgb> grid(static_cast<size_t>(cellsX) * cellsY);
  for (int32_t cy = 0; cy < cellsY; ++cy)
    for (int32_t cx = 0; cx < cellsX; ++cx) grid[cy * cellsX + cx] = readPixel(layer, cx * step, cy * step);
  std::vector<FixedWeights> weights(static_cast<size_t>(step) * step);
  forRowBands(step, [&](int32_t i0, int32_t i1) {
    for (int32_t i = i0; i < i1; ++i)
      for (int32_t j = 0; j < step; ++j)
        weights[i * step + j] = fixedWeights(combineWeights(axisWeight[j], axisWeight[i]));
  });
  forRowBands(layerHeight, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      const int32_t cy = y / step;
      const Rgb* top = &grid[cy * cellsX];
      const Rgb* bottom = &grid[((cy + 1) % cellsY) * cellsX];
      const FixedWeights* row = &weights[static_cast<size_t>(y % step) * step];
      uint8_t* out = pixelAt(layer, 0, y);
      for (int32_t cx = 0; cx < cellsX; ++cx) {
        const int32_t next = (cx + 1) % cellsX;
        const Rgb c00 = top[cx], c10 = top[next], c01 = bottom[cx], c11 = bottom[next];
        for (int32_t j = 0; j < step; ++j, out += 3) {
          const Rgb c = blendFixed(c00, c10, c01, c11, row[j]);
          out[0] = c.r;
          out[1] = c.g;
          out[2] = c.b;
        }
      }
    }
  });
}

// The interpolation pass: every cell blended from its four corners, which wrap so the
// result tiles. Cells run in the grid's order; where step does not divide the size, the
// wrapped cells overwrite earlier ones and that order decides the outcome.
void plasmaInterpolate(int layer, int step) {
  const float s = static_cast<float>(1.0L / step);
  // The fractions j * s are the same in every cell, so each axis weight is computed once.
  std::vector<float> axisWeight(static_cast<size_t>(step));
  for (int j = 0; j < step; ++j)
    axisWeight[j] = cosineWeight(static_cast<float>(static_cast<long double>(s) * j));
  if (layerWidth % step == 0 && layerHeight % step == 0) {
    plasmaInterpolateTiled(layer, step, axisWeight);
    return;
  }
  // A cell larger than the layer wraps onto itself: rows i and i + H (columns j and j + W)
  // land on the same pixels and the later one wins, so only the last H rows and W columns
  // of a cell can show. Skipping the others gives the same pixels at a fraction of the cost.
  const int firstRow = step > layerHeight ? step - layerHeight : 0;
  const int firstColumn = step > layerWidth ? step - layerWidth : 0;
  for (int32_t y0 = 0; y0 < layerHeight; y0 += step) {
    for (int32_t x0 = 0; x0 < layerWidth; x0 += step) {
      const Rgb c00 = readPixel(layer, x0, y0);
      const Rgb c10 = readPixel(layer, x0 + step, y0);
      const Rgb c01 = readPixel(layer, x0, y0 + step);
      const Rgb c11 = readPixel(layer, x0 + step, y0 + step);
      for (int i = firstRow; i < step; ++i) {
        for (int j = firstColumn; j < step; ++j) {
          writePixel(layer, x0 + j, y0 + i,
                     blendPixels(c00, c10, c01, c11, combineWeights(axisWeight[j], axisWeight[i])));
        }
      }
    }
  }
}

// The escape count of c = (cr, ci); the iteration starts at c, not at 0.
int mandelEscape(float cr, float ci, float limit) {
  float zr = cr;
  float zi = ci;
  int n = 0;
  for (;;) {
    const float zr2 = static_cast<float>(static_cast<long double>(zr) * zr);
    const float zi2 = static_cast<float>(static_cast<long double>(zi) * zi);
    if (static_cast<long double>(zr2) + zi2 > limit) return n;
    zi = static_cast<float>(static_cast<long double>(zr) * 2.0L * zi + ci);
    zr = static_cast<float>(static_cast<long double>(zr2) - zi2 + cr);
    if (n >= 255) return 255;
    ++n;
  }
}

uint8_t clampChannel(float v) {
  if (v <= 0.0f) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(truncateToInt(v));
}

}  // namespace

void subPlasma(int layer, int step, int seed, int amplitude, bool colour) {
  fillLayer(layer, 0);
  if (seed != 0) randSeed = static_cast<uint32_t>(seed);
  plasmaGrid(layer, step, static_cast<uint32_t>(amplitude) - 1u, colour);
  if (step < 2) return;
  plasmaInterpolate(layer, step);
}

void sinePlasma(int layer, float fx, float fy, float amplitude) {
  const float a = static_cast<float>(amplitude * 0.00390625L);
  // The column term is the same in every row: one sine per column, not per pixel.
  std::vector<long double> column(static_cast<size_t>(layerWidth));
  for (int32_t x = 0; x < layerWidth; ++x)
    column[x] = fpuSin(fx * static_cast<long double>(x)) * 63.5L;
  for (int32_t y = 0; y < layerHeight; ++y) {
    const float r = static_cast<float>(fpuSin(fy * static_cast<long double>(y)) * 63.5L + 127.0L);
    for (int32_t x = 0; x < layerWidth; ++x) {
      // No clamp: amplitudes above 258 push values past 255 and they wrap.
      const long double v = (column[x] + r) * a;
      const uint8_t c = static_cast<uint8_t>(truncateToInt(v));
      writePixel(layer, x, y, Rgb{c, c, c});
    }
  }
}

void perlinNoise(int layer, int step, int seed, int amplitude, int persistence, int octaves,
                 bool colour) {
  // Amplitude 1: the layer ends black, but the seed and the random draws of the base
  // octave happen exactly as for any plasma of this step.
  subPlasma(layer, step, seed, 1, colour);
  int32_t a = amplitude;
  uint8_t* out = layers[layer].data();
  const uint8_t* scratch = layers[TexScratchLayer].data();
  const size_t bytes = layerBytes();
  for (int octave = 1; octave < octaves; ++octave) {
    // 32-bit product; the shift of a negative product rounds down and so stops the loop.
    a = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(persistence)) >> 8;
    if (a <= 0) break;
    step >>= 1;
    if (step <= 0) break;
    subPlasma(TexScratchLayer, step, 0, a, colour);
    for (size_t i = 0; i < bytes; ++i) {
      const int sum = out[i] + scratch[i];
      out[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
  }
}

void particle(int layer, float falloff) {
  const int32_t halfW = layerWidth / 2;
  const int32_t halfH = layerHeight / 2;
  const float kx = static_cast<float>(1.0L / halfW);
  const float ky = static_cast<float>(1.0L / halfH);
  const float k = static_cast<float>(falloff * 180.0L);
  // The value depends on dx^2 and dy^2 only, and (-n) * k rounds to -(n * k): a row is
  // symmetric about the centre column, so the values of column offsets 0 … halfW are worked
  // out once per row and the row is filled from them.
  forRowBands(layerHeight, [&](int32_t y0, int32_t y1) {
    std::vector<uint8_t> byOffset(static_cast<size_t>(halfW) + 1);
    for (int32_t y = y0; y < y1; ++y) {
      const float dy = static_cast<float>(static_cast<long double>(y - halfH) * ky);
      for (int32_t offset = 0; offset <= halfW; ++offset) {
        const float dx = static_cast<float>(static_cast<long double>(offset) * kx);
        const float d = fastSqrt(
            static_cast<float>(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
        const float v = static_cast<float>(255.0L - static_cast<long double>(d) * k);
        uint8_t c;
        if (v < 0.0f) {
          c = 0;
        } else if (v > 255.0f) {
          c = 255;
        } else {
          c = static_cast<uint8_t>(truncateToInt(v));
        }
        byOffset[offset] = c;
      }
      uint8_t* out = pixelAt(layer, 0, y);
      for (int32_t x = 0; x < layerWidth; ++x, out += 3) {
        const uint8_t c = byOffset[x < halfW ? halfW - x : x - halfW];
        out[0] = c;
        out[1] = c;
        out[2] = c;
      }
    }
  });
}

void colorLayer(int layer, int red, int green, int blue) {
  const Rgb c{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
  uint8_t* p = layers[layer].data();
  const size_t pixels = layerBytes() / 3;
  for (size_t i = 0; i < pixels; ++i, p += 3) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
}

void checkerBoardLayer(int layer, int cellWidth, int cellHeight, int red1, int green1, int blue1,
                       int red2, int green2, int blue2) {
  // Two colour slots and a current colour: a toggle takes slot A and swaps the slots.
  Rgb slotA{static_cast<uint8_t>(red1), static_cast<uint8_t>(green1), static_cast<uint8_t>(blue1)};
  Rgb slotB{static_cast<uint8_t>(red2), static_cast<uint8_t>(green2), static_cast<uint8_t>(blue2)};
  Rgb current{0, 0, 0};
  auto toggle = [&]() {
    current = slotA;
    const Rgb t = slotA;
    slotA = slotB;
    slotB = t;
  };
  // An even number of whole cells plus a part cell would leave the next row in step with
  // this one; the extra toggle keeps the rows alternating.
  const bool extra = (layerWidth / cellWidth) % 2 == 0 && layerWidth % cellWidth != 0;
  for (int32_t y = 0; y < layerHeight; ++y) {
    if (y % cellHeight == 0) toggle();
    for (int32_t x = 0; x < layerWidth; ++x) {
      if (x % cellWidth == 0) toggle();
      writePixel(layer, x, y, current);
    }
    if (extra) toggle();
  }
}

void blobsLayer(int layer, int seed, int count, bool colour) {
  constexpr int maxBlobs = 16;
  constexpr int64_t maxWeightTable = int64_t(1) << 24;  // 64 MiB of floats at most
  struct Blob {
    int32_t x, y;
    float red, green, blue;
  };
  Blob blobs[maxBlobs] = {};
  if (count > maxBlobs) count = maxBlobs;
  randSeed = static_cast<uint32_t>(seed);
  auto strength = []() {
    return static_cast<float>(150.0L * (0.1L + (nextRandom() & 255u) * 0.00392156862745L));
  };
  for (int i = 0; i < count; ++i) {
    Blob& b = blobs[i];
    b.x = static_cast<int32_t>(((nextRandom() * static_cast<uint32_t>(layerWidth)) >> 8) &
                               static_cast<uint32_t>(widthMask));
    b.y = static_cast<int32_t>(((nextRandom() * static_cast<uint32_t>(layerHeight)) >> 8) &
                               static_cast<uint32_t>(heightMask));
    b.red = strength();
    b.green = b.red;
    b.blue = b.red;
    if (colour) {
      b.green = strength();
      b.blue = strength();
    }
  }
  const float inv = static_cast<float>(
      1.0L / (0.333333L * static_cast<long double>(layerWidth) * layerHeight));
  // A blob's weight depends only on the squared distance, an integer below
  // (W - 1)^2 + (H - 1)^2: where that range is smaller than the number of weights the pixels
  // take, each weight is computed once into a table, by the same expression.
  auto falloff = [inv](int32_t d2) {
    const float t = static_cast<float>(inv * static_cast<long double>(d2));
    const float t2 = static_cast<float>(static_cast<long double>(t) * t);
    // 1 - 2.444444 t + 1.888888 t^2 - 0.444444 t^3: 1 at the centre, about 0 at t = 1,
    // negative again beyond t = 2.25, so distant blobs darken.
    return static_cast<float>(t2 * -0.444444L * t + t2 * 1.888888L - t * 2.444444L + 1);
  };
  const int64_t largestD2 = int64_t(layerWidth - 1) * (layerWidth - 1) +
                            int64_t(layerHeight - 1) * (layerHeight - 1);
  std::vector<float> weights;
  if (largestD2 < int64_t(layerWidth) * layerHeight * count && largestD2 < maxWeightTable) {
    weights.resize(static_cast<size_t>(largestD2) + 1);
    forRowBands(static_cast<int32_t>(weights.size()), [&](int32_t d0, int32_t d1) {
      for (int32_t d2 = d0; d2 < d1; ++d2) weights[static_cast<size_t>(d2)] = falloff(d2);
    });
  }
  // Each channel's sum is a chain of extended multiply-adds rounded to single after every
  // blob; a group of neighbouring pixels runs its chains side by side so the processor
  // overlaps them. Each pixel still adds its blobs in their order.
  constexpr int32_t group = 4;
  auto weight = [&](int i, int32_t x, int32_t y) {
    const int32_t dx = blobs[i].x - x;
    const int32_t dy = blobs[i].y - y;
    const int32_t d2 = dx * dx + dy * dy;
    return weights.empty() ? falloff(d2) : weights[static_cast<size_t>(d2)];
  };
  auto store = [&](int32_t x, int32_t y, float sr, float sg, float sb) {
    const uint8_t r = clampChannel(sr);
    if (colour) {
      writePixel(layer, x, y, Rgb{r, clampChannel(sg), clampChannel(sb)});
    } else {
      writePixel(layer, x, y, Rgb{r, r, r});
    }
  };
  forRowBands(layerHeight, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      int32_t x = 0;
      for (; x + group <= layerWidth; x += group) {
        float sr[group] = {}, sg[group] = {}, sb[group] = {};
        for (int i = 0; i < count; ++i) {
          for (int32_t k = 0; k < group; ++k) {
            const float f = weight(i, x + k, y);
            sr[k] = static_cast<float>(sr[k] + static_cast<long double>(f) * blobs[i].red);
            if (colour) {
              sg[k] = static_cast<float>(sg[k] + static_cast<long double>(f) * blobs[i].green);
              sb[k] = static_cast<float>(sb[k] + static_cast<long double>(f) * blobs[i].blue);
            }
          }
        }
        for (int32_t k = 0; k < group; ++k) store(x + k, y, sr[k], sg[k], sb[k]);
      }
      for (; x < layerWidth; ++x) {
        float sr = 0.0f, sg = 0.0f, sb = 0.0f;
        for (int i = 0; i < count; ++i) {
          const float f = weight(i, x, y);
          sr = static_cast<float>(sr + static_cast<long double>(f) * blobs[i].red);
          if (colour) {
            sg = static_cast<float>(sg + static_cast<long double>(f) * blobs[i].green);
            sb = static_cast<float>(sb + static_cast<long double>(f) * blobs[i].blue);
          }
        }
        store(x, y, sr, sg, sb);
      }
    }
  });
}

void mandelBrot(int layer, float x0, float width, float y0, float height, float limit) {
  const float sx = static_cast<float>(static_cast<long double>(width) / layerWidth);
  const float sy = static_cast<float>(static_cast<long double>(height) / layerHeight);
  float cy = y0;
  for (int32_t y = 0; y < layerHeight; ++y) {
    float cx = x0;
    for (int32_t x = 0; x < layerWidth; ++x) {
      const uint8_t n = static_cast<uint8_t>(mandelEscape(cx, cy, limit));
      writePixel(layer, x, y, Rgb{n, static_cast<uint8_t>(255 - n), static_cast<uint8_t>(255 - n)});
      cx = static_cast<float>(static_cast<long double>(cx) + sx);
    }
    cy = static_cast<float>(static_cast<long double>(cy) + sy);
  }
}

void cellMachine(int layer, int seed, int rule) {
  randSeed = static_cast<uint32_t>(seed);
  fillLayer(layer, 0);
  const Rgb white{255, 255, 255};
  for (int32_t x = 0; x < layerWidth; ++x) {
    if (nextRandom() < 1024) writePixel(layer, x, 0, white);
  }
  for (int32_t y = 1; y < layerHeight; ++y) {
    for (int32_t x = 0; x < layerWidth; ++x) {
      // The left neighbour is the low bit, so rule numbers are mirror images of the usual
      // numbering of elementary automata.
      const int index = (pixelAt(layer, x - 1, y - 1)[0] != 0) +
                        2 * (pixelAt(layer, x, y - 1)[0] != 0) +
                        4 * (pixelAt(layer, x + 1, y - 1)[0] != 0);
      if ((static_cast<uint32_t>(rule) >> index) & 1u) writePixel(layer, x, y, white);
    }
  }
}
