/*
 * Puts one-colour plates into the global texture pointers before a test and clears them
 * afterwards, and counts the pixels of one exact colour, so that a test can measure how much of a
 * plate a frame shows.
 */
#include "tests/scenes/scene9_11_fixture.h"

#include <algorithm>
#include <iterator>

#include "scenes/production_objects.h"

void SceneStage::SetUp() {
  SceneFrame::SetUp();
  // A fatal failure in the base set-up only returns from that function, so it has to be checked
  // here.
  if (HasFatalFailure()) return;
  auto plate = [this](Colour colour) { return Plate(colour.r, colour.g, colour.b); };
  PeopleTexture = plate({24, 24, 24});
  FlareTexture = plate({16, 16, 16});
  Text6 = plate(Text6Colour);
  for (int n = 1; n <= 5; ++n) {
    Text7[n] = plate(CaptionColour(7, n));
    Text8[n] = plate(CaptionColour(8, n));
    Text9[n] = plate(CaptionColour(9, n));
  }
}

void SceneStage::TearDown() {
  PeopleTexture = FlareTexture = Text6 = nullptr;
  std::fill(std::begin(Text7), std::end(Text7), nullptr);
  std::fill(std::begin(Text8), std::end(Text8), nullptr);
  std::fill(std::begin(Text9), std::end(Text9), nullptr);
  SceneFrame::TearDown();
}

int SceneStage::CountColour(const ShotImage& image, Colour colour) {
  int count = 0;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    count +=
        image.rgb[i] == colour.r && image.rgb[i + 1] == colour.g && image.rgb[i + 2] == colour.b;
  return count;
}
