// Sampling a row of points at once gives each point exactly what sampleLayer gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layer_fixture.h"
#include "texgen/layers.h"
#include "texgen/sample_row.h"

namespace {

class SampleRow : public LayerTest {};

// Counts around the pass length, and points of every kind: inside the layer and far
// outside, negative (negative fractions), whole (fraction 0), tiny fractions, and values the
// truncation refuses.
TEST_F(SampleRow, EveryPointAsSampleLayerGivesIt) {
  useSize(32, 16);
  FillPattern(1);
  uint32_t state = 12345u;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const float special[] = {0.0f,     -0.0f,  3.0f,     -7.0f,  1e-7f,   31.999998f, -0.5f,
                           1e7f,     -3e9f,  1e30f,    NAN,    INFINITY, 15.5f,     2.0000002f};
  for (int32_t count : {1, 7, 63, 64, 65, 130, 301}) {
    std::vector<float> xs(count), ys(count);
    for (int32_t k = 0; k < count; ++k) {
      xs[k] = k % 3 == 0 ? special[next() % 14] : (static_cast<float>(next() % 200000) - 50000.0f) / 1000.0f;
      ys[k] = k % 5 == 0 ? special[next() % 14] : static_cast<float>(next() % 1000000) * 7.3e-5f - 20.0f;
    }
    std::vector<uint8_t> row(3 * static_cast<size_t>(count));
    sampleLayerRow(1, xs.data(), ys.data(), count, row.data());
    for (int32_t k = 0; k < count; ++k) {
      const Rgb want = sampleLayer(1, xs[k], ys[k]);
      ASSERT_TRUE(SamePixel(Rgb{row[3 * k], row[3 * k + 1], row[3 * k + 2]}, want))
          << "count " << count << ", point " << k << " at " << xs[k] << ", " << ys[k];
    }
  }
}

}  // namespace
