// Scene 4 frame by frame on stand-in pictures: the portrait is pure green (drawn at 0.8, so
// (0, 204, 0) on screen) and every caption plate has a colour of its own.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scenes/production_objects.h"
#include "scenes/scene_table.h"
#include "tests/scenes/scene_frame_fixture.h"

namespace {
struct PlateColour { uint8_t r, g, b; };
// Blue is full in both series, and the channel that varies tells them apart: plate 3 is (0, 120,
// 255) in Text1 and (120, 0, 255) in Text3. With n from 1 to 5 the level runs from 40 to 200,
// which fits a byte and is never 0, so no colour occurs in both series.
PlateColour Text1Colour(int n) { return {0, uint8_t(40 * n), 255}; }
PlateColour Text3Colour(int n) { return {uint8_t(40 * n), 0, 255}; }

struct PortraitFrame : SceneFrame {
  void SetUp() override {
    SceneFrame::SetUp();
    if (HasFatalFailure()) return;  // no window: nothing for the scene to set up in
    PeopleTexture = Plate(0, 255, 0);
    for (int n = 1; n <= 5; ++n) {
      Text1[n] = Plate(Text1Colour(n).r, Text1Colour(n).g, Text1Colour(n).b);
      Text3[n] = Plate(Text3Colour(n).r, Text3Colour(n).g, Text3Colour(n).b);
    }
    Scene4Start();
  }
  void TearDown() override {
    // These pointers are globals that outlive the test, so they are cleared to leave none set to
    // this test's plates.
    PeopleTexture = nullptr;
    std::fill(std::begin(Text1), std::end(Text1), nullptr);
    std::fill(std::begin(Text3), std::end(Text3), nullptr);
    SceneFrame::TearDown();
  }
};

// Holds each byte against the same channel of the first pixel: byte 7 is a green, so it is
// compared with byte 1. An image of one pixel or none counts as uniform.
bool Uniform(const ShotImage& image) {
  for (size_t i = 3; i < image.rgb.size(); ++i)
    if (image.rgb[i] != image.rgb[i % 3]) return false;
  return true;
}
// An empty image gives 255, the same as one without any darker pixel.
int MinRed(const ShotImage& image) {
  int least = 255;
  for (size_t i = 0; i < image.rgb.size(); i += 3) least = std::min(least, int(image.rgb[i]));
  return least;
}
int MaxBlue(const ShotImage& image) {
  int most = 0;
  for (size_t i = 2; i < image.rgb.size(); i += 3) most = std::max(most, int(image.rgb[i]));
  return most;
}
}  // namespace

TEST_F(PortraitFrame, TipsAreWholeNumbersOfRadiansAndOnlyRecordsOneToAHundred) {
  // A whole number of degrees would put most tips where no whole number of radians can.
  auto wholeRadians = [](float value, double (*f)(double)) {
    // Sine and cosine take n as radians. The tolerance leaves room for the value having been
    // rounded to float, an error of about 1e-7 near 2.
    for (int n = 0; n < 360; ++n)
      if (std::fabs(2.0 * f(n) - value) < 1e-6) return true;
    return false;
  };
  for (int i = 0; i <= 150; ++i) {
    const ParticleRecord& tip = Particles150->records[i];
    // Records 0 and 101 to 150 must still be zero; comparing the bits also rejects a negative
    // zero, which a float comparison would accept.
    if (i < 1 || i > 100) {
      for (const ParticleSlot& slot : tip.slots) EXPECT_EQ(slot.bits, 0u) << "record " << i;
      continue;
    }
    EXPECT_TRUE(wholeRadians(tip.slots[0], std::sin)) << "x of tip " << i;
    EXPECT_TRUE(wholeRadians(tip.slots[1], std::cos)) << "y of tip " << i;
    EXPECT_TRUE(wholeRadians(tip.slots[2], std::cos)) << "z of tip " << i;
  }
}

TEST_F(PortraitFrame, SpikeGroupsAndThePortraitAppearJustAfterTheirMoments) {
  // Only the first group is darker than 0.2 red; only the second and the portrait have blue
  // or green. Everything before the first group is the clear colour alone.
  struct Row { int32_t t; bool spikes, firstGroup, whiteGroup, portrait; };
  // The rows come in pairs one millisecond apart, the last frame without a change and the first
  // with it, so a bound that is off by one fails.
  const Row rows[] = {
      {1935, false, false, false, false}, {1936, true, false, false, false},
      {5709, true, false, false, false},  {5710, true, true, false, false},
      {7129, true, true, false, false},   {7130, true, true, true, false},
      {7597, true, true, true, false},    {7598, true, true, true, true},
  };
  for (const Row& row : rows) {
    ShotImage frame = Frame(Scene4Render, row.t);
    EXPECT_EQ(!Uniform(frame), row.spikes) << "t = " << row.t;
    if (!row.spikes) {
      EXPECT_NEAR(frame.rgb[0], 76, 1) << "t = " << row.t;
    }
    // A red of 0.2 is 51 on screen, so a limit of 45 leaves six levels of margin below it.
    EXPECT_EQ(MinRed(frame) < 45, row.firstGroup) << "t = " << row.t << ": " << MinRed(frame);
    // The portrait's pure green has no blue, so it cannot pass for the white group.
    EXPECT_EQ(MaxBlue(frame) > 100, row.whiteGroup) << "t = " << row.t;
    const uint8_t* centre = frame.At(Width / 2, Height / 2);
    EXPECT_EQ(centre[0] == 0 && centre[1] == 204 && centre[2] == 0, row.portrait)
        << "t = " << row.t;
  }
}

TEST_F(PortraitFrame, CaptionsSwitchAtTheirWindowBounds) {
  struct Row { int32_t t; int series, plate; double x, y; };  // series 0: none shows
  // From 27670 to 27671 the plate stays the same and only its x changes, from 1 to 0.
  const Row rows[] = {
      {14700, 0, 0, 0, 0},  {14701, 1, 1, -1, 0}, {21295, 1, 5, -1, 0}, {21296, 0, 0, 0, 0},
      {22250, 0, 0, 0, 0},  {22251, 3, 1, 1, 0},  {27670, 3, 5, 1, 0},  {27671, 3, 5, 0, 0},
      {27895, 3, 5, 0, 0},  {27896, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    ShotImage frame = Frame(Scene4Render, row.t);
    for (int series : {1, 3})
      for (int n = 1; n <= 5; ++n) {
        PlateColour c = series == 1 ? Text1Colour(n) : Text3Colour(n);
        bool expectedHere = row.series == series && row.plate == n;
        // All ten plates are looked for in each frame. At 21295 the colour of Text1[5], (0, 200,
        // 255), must match the mask at (-1, 0) exactly, and the other nine must match an all-false
        // mask, so a single stray pixel fails.
        std::vector<bool> expected = expectedHere ? CaptionMask(row.x, row.y)
                                                  : std::vector<bool>(size_t(Width) * Height);
        EXPECT_EQ(Mismatches(ColourMask(frame, c.r, c.g, c.b), expected), 0)
            << "t = " << row.t << ", Text" << series << "[" << n << "]";
      }
  }
}

TEST_F(PortraitFrame, BlendingStaysOnBetweenFramesUntilThePortraitOrACaptionTurnsItOff) {
  struct Row { int32_t t; bool blend, depthTest; GLint blendDst; };
  const Row rows[] = {
      {5000, true, false, GL_ONE_MINUS_SRC_ALPHA},   // spikes only
      {8000, false, false, GL_ONE_MINUS_SRC_ALPHA},  // the portrait switched blending off
      {15000, false, true, GL_ONE},                  // a caption: DrawCaption's leftovers
  };
  for (const Row& row : rows) {
    Frame(Scene4Render, row.t);
    EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), row.blend) << "t = " << row.t;
    EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), row.depthTest) << "t = " << row.t;
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint dst;
    // OpenGL keeps the blend factor while blending is disabled, so it can be checked in the rows
    // without blending too.
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(dst, row.blendDst) << "t = " << row.t;
  }
}
