// scene9_11_fixture.h — a stage for the tree and star scenes in the test process: the window,
// the timeline, the particle systems, camera and overlays they use, and one-colour stand-in
// pictures whose colour says which texture a pixel shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/texture.h"
#include "tests/support/offline_shots.h"

struct Colour {
  uint8_t r, g, b;
};

struct SceneStage : ::testing::Test {
  static constexpr int Width = 320, Height = 240;
  // Caption plate n (1..5) of series 7, 8 or 9, and the caption of the tree scene: colours no
  // mix of the dim stand-ins below can produce.
  static Colour CaptionColour(int series, int n) {
    return {uint8_t(series == 8 ? 0 : 40 * n), uint8_t(series == 7 ? 0 : 255),
            uint8_t(series == 9 ? 0 : 255 - 40 * n)};
  }
  static constexpr Colour Text6Colour = {0, 255, 255};

  void SetUp() override;
  void TearDown() override;

  // One frame at clock T as the frame loop draws it (BeginFrame, then Render), read back with
  // the top row first.
  ShotImage Frame(void (*render)(), int32_t t);
  static int CountColour(const ShotImage& image, Colour colour);

 private:
  TextureObject* Plate(Colour colour);
  std::vector<TextureObject*> plates;
};
