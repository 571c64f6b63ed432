// layer_fixture.h — fresh generator layers for a test, released afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "texgen/layers.h"

// Layers of W x H (16 x 16 unless a test asks for more), random state 0 as at program start.
class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override { useSize(16, 16); }
  void TearDown() override { freeLayers(); }
  void useSize(int32_t w, int32_t h) {
    freeLayers();
    initLayers(w, h);
    randSeed = 0;
  }
};

inline OpParams Params(std::initializer_list<float> values) {
  OpParams p = {};
  int k = 0;
  for (float v : values) p.p[k++] = v;
  return p;
}

inline bool SamePixel(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A layer in which every pixel differs from its neighbours in all three channels.
inline void FillPattern(int layer) {
  for (int32_t y = 0; y < layerHeight; ++y)
    for (int32_t x = 0; x < layerWidth; ++x)
      writePixel(layer, x, y,
                 Rgb{static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>(x * 13 + y * 29 + 5),
                     static_cast<uint8_t>((x ^ y) * 11)});
}

// Fills with one grey value.
inline void FillGrey(int layer, uint8_t v) { fillLayer(layer, v); }

inline std::vector<uint8_t> LayerCopy(int layer) { return layers[layer]; }

// One number for the contents of all layers (FNV-1a of each, folded in order), for golden
// values of whole operation chains.
inline uint64_t LayersHash() {
  uint64_t h = 0;
  for (int l = 0; l < TexLayerCount; ++l) {
    uint64_t layer = 14695981039346656037ull;
    for (uint8_t b : layers[l]) layer = (layer ^ b) * 1099511628211ull;
    h = h * 31 + layer;
  }
  return h;
}
