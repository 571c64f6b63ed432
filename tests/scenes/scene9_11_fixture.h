// scene9_11_fixture.h — the scene stage dressed for the tree and star scenes: one-colour
// stand-ins for their pictures, whose colour says which texture a pixel shows.
#pragma once
#include <cstdint>

#include "tests/scenes/scene_frame_fixture.h"

struct Colour {
  uint8_t r, g, b;
};

struct SceneStage : SceneFrame {
  // Caption plate n (1..5) of series 7, 8 or 9, and the caption of the tree scene: colours no
  // mix of the dim stand-ins below can produce.
  static Colour CaptionColour(int series, int n) {
    return {uint8_t(series == 8 ? 0 : 40 * n), uint8_t(series == 7 ? 0 : 255),
            uint8_t(series == 9 ? 0 : 255 - 40 * n)};
  }
  static constexpr Colour Text6Colour = {0, 255, 255};

  void SetUp() override;
  void TearDown() override;

  static int CountColour(const ShotImage& image, Colour colour);
};
