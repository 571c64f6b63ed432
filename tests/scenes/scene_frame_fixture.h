// scene_frame_fixture.h — renders single frames of a scene in the test process, on plain
// stand-in pictures whose colours say exactly which object a pixel shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/texture.h"
#include "tests/support/offline_shots.h"

struct SceneFrame : ::testing::Test {
  static constexpr int Width = 320, Height = 240;

  void SetUp() override;
  void TearDown() override;

  // An opaque one-colour picture, freed with the fixture.
  TextureObject* Plate(uint8_t r, uint8_t g, uint8_t b);
  // One frame at clock T as the frame loop draws it: BeginFrame, then Render; read back with
  // the top row first.
  ShotImage Frame(void (*render)(), int32_t t);
  // What DrawCaption alone puts on a cleared screen: the mask a caption at (X, Y) covers.
  std::vector<bool> CaptionMask(double x, double y);
  // The pixels of Image that have exactly the colour (R, G, B).
  static std::vector<bool> ColourMask(const ShotImage& image, uint8_t r, uint8_t g, uint8_t b);
  static int Mismatches(const std::vector<bool>& a, const std::vector<bool>& b);

 private:
  std::vector<TextureObject*> plates;
  TextureObject* white = nullptr;
};
