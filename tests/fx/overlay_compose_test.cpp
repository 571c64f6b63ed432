// The in-memory composition on its own: the vector loop gives the plain loop's bytes exactly,
// whatever the layers' shape, coverage and alpha, and however the rows are split; finished rows
// are handed over in order as they are done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/fx/overlay_compose.h"

namespace {
struct Picture {
  int32_t width, height;
  std::vector<uint32_t> pixels;
};

Picture RandomPicture(int32_t width, int32_t height, uint32_t seed) {
  Picture picture{width, height, std::vector<uint32_t>(size_t(width) * height)};
  std::mt19937 random(seed);
  for (uint32_t& p : picture.pixels) p = random();
  return picture;
}

// A full-window layer shrunk by `inset` texture units, turned by `degrees` about the centre and
// shifted by (dx, dy) pixels.
ComposeLayer Layer(const Picture& p, double inset, double degrees, double dx, double dy,
                   float alpha) {
  const double u = double(p.width) / 1024, v = double(p.height) / 1024;
  const double hx = p.width / 2.0, hy = p.height / 2.0;
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  const double cx[4] = {-hx, -hx, hx, hx}, cy[4] = {-hy, hy, hy, -hy};
  ComposeLayer layer = {};
  for (int k = 0; k < 4; ++k) {
    layer.x[k] = hx + dx + c * cx[k] - s * cy[k];
    layer.y[k] = hy + dy + s * cx[k] + c * cy[k];
  }
  layer.s0 = inset;
  layer.s1 = u - inset;
  layer.t0 = inset;
  layer.t1 = v - inset;
  layer.alpha = alpha;
  return layer;
}

std::vector<uint32_t> Compose(const Picture& p, const std::vector<ComposeLayer>& layers,
                              ComposeKernel kernel, int threads,
                              FaintLayers faint = FaintLayers::LeftOut, bool opaque = false) {
  std::vector<uint32_t> out(p.pixels.size());
  const ComposeFrame frame = {p.pixels.data(), p.width, p.height, 1024, opaque};
  ComposeLayers(frame, layers.data(), int32_t(layers.size()), out.data(), kernel, threads, faint);
  return out;
}
}  // namespace

TEST(OverlayCompose, VectorLoopsGiveThePlainLoopsBytes) {
  std::vector<ComposeKernel> kernels;
  for (ComposeKernel kernel : {ComposeKernel::Avx2, ComposeKernel::Avx512})
    if (ComposeHasKernel(kernel)) kernels.push_back(kernel);
  if (kernels.empty()) GTEST_SKIP() << "no vector loop runs on this processor";
  struct Row {
    std::string name;
    int32_t width, height;
    double inset, degrees, dx, dy;
    float alpha;
  };
  const Row rows[] = {
      {"zoom", 640, 480, 0.004, 0, 0, 0, 0.9f},
      {"zoom, odd size", 333, 257, 0.01, 0, 0, 0, 0.5f},
      {"turned", 320, 240, 0.002, 17, 0, 0, 0.7f},
      {"turned the other way", 320, 240, 0.003, -43, 0, 0, 1.0f},
      {"shifted off the edge", 200, 120, 0.001, 0, -37.3, 21.7, 0.4f},
      {"shifted and turned", 128, 96, 0.0, 5, 12.5, -8.25, 0.25f},
      {"grown beyond the window", 100, 64, -0.05, 0, 0, 0, 0.6f},
      {"shrunk past its middle, mirrored", 320, 240, 0.08, 0, 0, 0, 0.7f},
      {"transparent", 96, 64, 0.01, 3, 0, 0, 0.0f},
      // Taps from a few neighbouring rows, picked from loads rather than gathered.
      {"slightly turned", 320, 240, 0.002, 0.6, 0, 0, 0.8f},
      {"slightly turned, grown over the edges", 200, 120, -0.01, -1.5, -9.7, 6.1, 0.9f},
      {"slightly turned, narrow", 24, 60, 0.003, 0.8, 0, 0, 0.9f},
      {"turned and grown over the edges", 160, 120, -0.02, 20, 3.5, -2.5, 0.9f},
  };
  // An opaque frame, said to be so, takes the loops' shortcut for the fragment's alpha; the
  // plain loop is not told.
  for (bool opaque : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name + (opaque ? ", opaque" : ""));
      Picture picture = RandomPicture(row.width, row.height, 7);
      if (opaque)
        for (uint32_t& p : picture.pixels) p |= 0xff000000u;
      std::vector<ComposeLayer> layers;
      for (int i = 1; i <= 5; ++i)
        layers.push_back(Layer(picture, row.inset * i, row.degrees * i, row.dx * i, row.dy * i,
                               row.alpha * float(6 - i) / 5));
      const std::vector<uint32_t> plain = Compose(picture, layers, ComposeKernel::Plain, 1);
      for (ComposeKernel kernel : kernels) {
        SCOPED_TRACE(kernel == ComposeKernel::Avx2 ? "AVX2" : "AVX-512");
        EXPECT_EQ(Compose(picture, layers, kernel, 1, FaintLayers::LeftOut, opaque), plain);
        EXPECT_EQ(Compose(picture, layers, kernel, 3, FaintLayers::LeftOut, opaque), plain);
      }
    }
}

TEST(OverlayCompose, UnshrunkOpaqueLayerGivesTheFrameBack) {
  // Texel centres fall on pixel centres, so the taps are the pixel itself: with the frame's
  // alpha at 255 and the layer's at 1 the layer replaces every pixel by itself.
  Picture picture = RandomPicture(160, 120, 3);
  for (uint32_t& p : picture.pixels) p |= 0xff000000u;
  for (ComposeKernel kernel : {ComposeKernel::Plain, ComposeKernel::Fastest})
    EXPECT_EQ(Compose(picture, {Layer(picture, 0, 0, 0, 0, 1)}, kernel, 2), picture.pixels);
}

TEST(OverlayCompose, AShiftedLayerCoversOnlyThePixelsInsideItsQuad) {
  // Opaque and unshrunk, a layer shifted by whole pixels moves the frame exactly; the strips
  // it leaves uncovered keep the frame as it was. y runs downwards, rows are stored bottom-up.
  Picture picture = RandomPicture(64, 48, 5);
  for (uint32_t& p : picture.pixels) p |= 0xff000000u;
  const int dx = 10, dy = 20;
  std::vector<uint32_t> want = picture.pixels;
  auto at = [&](int x, int y) { return size_t(picture.height - 1 - y) * picture.width + x; };
  for (int y = dy; y < picture.height; ++y)
    for (int x = dx; x < picture.width; ++x) want[at(x, y)] = picture.pixels[at(x - dx, y - dy)];
  for (ComposeKernel kernel : {ComposeKernel::Plain, ComposeKernel::Fastest})
    EXPECT_EQ(Compose(picture, {Layer(picture, 0, 0, dx, dy, 1)}, kernel, 2), want);
}

TEST(OverlayCompose, LeavingOutFaintLayersMovesPixelsByAFewLevelsAtMost) {
  // Scene 8's blur on pictures that make the left-out layers differ as much as they can from
  // what covers them: black and white stripes across the turn. Where the frame's alpha is low,
  // the later layers let more of the first ones through, and fewer may be left out.
  struct Row {
    std::string name;
    uint32_t alpha;
    double degreesStep;
  };
  const Row rows[] = {
      {"opaque, turned", 255, 0.1},
      {"opaque, zoom only", 255, 0},
      {"half transparent", 128, 0.1},
      {"nearly transparent", 8, 0.1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Picture picture{320, 240, std::vector<uint32_t>(320 * 240)};
    for (int32_t y = 0; y < picture.height; ++y)
      for (int32_t x = 0; x < picture.width; ++x)
        picture.pixels[size_t(y) * picture.width + x] =
            ((x / 3 + y / 5) % 2 ? 0xffffffu : 0) | (row.alpha << 24);
    std::vector<ComposeLayer> layers;
    double turn = 0;
    for (int i = 1; i <= 30; ++i) {
      turn += row.degreesStep * (i - 1);
      layers.push_back(Layer(picture, 0.002 * i, turn, 0, 0, 0.5f - 0.5f * float(i - 1) / 30));
    }
    const std::vector<uint32_t> all = Compose(picture, layers, ComposeKernel::Fastest, 2,
                                              FaintLayers::Drawn);
    const std::vector<uint32_t> fewer = Compose(picture, layers, ComposeKernel::Fastest, 2);
    int most = 0;
    double sum = 0;
    for (size_t i = 0; i < all.size(); ++i)
      for (int c = 0; c < 24; c += 8) {
        const int d = std::abs(int((all[i] >> c) & 255) - int((fewer[i] >> c) & 255));
        most = std::max(most, d);
        sum += d;
      }
    // A level from the left-out layers; the two dozen blends after them may round the other way.
    EXPECT_LE(most, 4);
    EXPECT_LE(sum / (3.0 * double(all.size())), 0.4);
  }
}

TEST(OverlayCompose, RowsAreHandedOverOnceInOrderOnTheCallingThreadWhenFinal) {
  // The overlay draws each handed stripe at once: a row handed before every layer is over it,
  // twice, out of order or from another thread would put a wrong or torn picture on screen.
  struct Row {
    int32_t width, height;
    int threads;
  };
  const Row rows[] = {{40, 1, 3}, {40, 15, 1}, {64, 100, 3}, {97, 333, 8}, {320, 240, 16}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " on " +
                 std::to_string(row.threads) + " threads");
    const Picture picture = RandomPicture(row.width, row.height, 11);
    std::vector<ComposeLayer> layers;
    for (int i = 1; i <= 6; ++i)
      layers.push_back(Layer(picture, 0.002 * i, 3.0 * i, 0, 0, 0.8f));
    const std::vector<uint32_t> want =
        Compose(picture, layers, ComposeKernel::Fastest, row.threads);

    std::vector<uint32_t> out(picture.pixels.size());
    const std::thread::id caller = std::this_thread::get_id();
    int32_t handedTo = 0;
    bool allRight = true;
    const ComposedRows ready = [&](int32_t first, int32_t end) {
      allRight = allRight && std::this_thread::get_id() == caller && first == handedTo &&
                 end > first && end <= row.height &&
                 std::equal(out.begin() + ptrdiff_t(first) * row.width,
                            out.begin() + ptrdiff_t(end) * row.width,
                            want.begin() + ptrdiff_t(first) * row.width);
      handedTo = end;
    };
    const ComposeFrame frame = {picture.pixels.data(), picture.width, picture.height, 1024};
    ComposeLayers(frame, layers.data(), int32_t(layers.size()), out.data(),
                  ComposeKernel::Fastest, row.threads, FaintLayers::LeftOut, &ready);
    EXPECT_TRUE(allRight);
    EXPECT_EQ(handedTo, row.height);
    EXPECT_EQ(out, want);
  }
}
