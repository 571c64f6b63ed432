// Scenes 5 to 8 frame by frame on stand-in pictures. Everything a scene draws of its own is
// grey, white, blue or its clear colour, so green never exceeds blue on screen; every caption
// plate is an opaque colour of full green and no blue, one red level per plate, which only a
// drawn caption can put there.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/frame_state.h"
#include "engine/fx/particles.h"
#include "engine/timeline/timeline.h"
#include "platform/platform.h"
#include "scenes/production_objects.h"
#include "scenes/scene5.h"
#include "scenes/scene6.h"
#include "scenes/scene_table.h"
#include "tests/scenes/scene_frame_fixture.h"

namespace {
struct PlateSeries {
  TextureObject** plates;
  int count;  // plates 1..count
};

struct LateScenes : SceneFrame {
  std::vector<TextureObject**> captionSlots;  // every caption pointer the scenes could reach
  std::vector<uint8_t> captionRed;            // the red of the plate in that slot

  void SetUp() override {
    SceneFrame::SetUp();
    if (HasFatalFailure()) return;  // no window: nothing for the scene to set up in
    PeopleTexture = GreyChecker();
    FlareBigTexture = Plate(0, 0, 255);
    const PlateSeries series[] = {{Text1, TextCount1},      {Text2, TextCount2},
                                  {Text3, TextCount3},      {Text7, TextCount7To10},
                                  {Text8, TextCount7To10},  {Text9, TextCount7To10},
                                  {Text10, TextCount7To10}};
    for (const PlateSeries& s : series)
      for (int n = 1; n <= s.count; ++n) captionSlots.push_back(&s.plates[n]);
    captionSlots.push_back(&Text4);
    captionSlots.push_back(&Text5);
    captionSlots.push_back(&Text6);
    for (size_t i = 0; i < captionSlots.size(); ++i) {
      uint8_t red = uint8_t(6 * (i + 1));
      *captionSlots[i] = Plate(red, 255, 0);
      captionRed.push_back(red);
    }
    PlatformSetVirtualTicks(0);
  }
  void TearDown() override {
    glDeleteTextures(1, &checker.glName);
    for (TextureObject** slot : captionSlots) *slot = nullptr;
    PeopleTexture = FlareBigTexture = nullptr;
    SceneFrame::TearDown();
  }

  // Four greys, so the blurs have something to smear even where a picture fills the frame.
  TextureObject checker = {};
  TextureObject* GreyChecker() {
    glGenTextures(1, &checker.glName);
    glBindTexture(GL_TEXTURE_2D, checker.glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const uint8_t greys[4] = {40, 100, 160, 220};
    uint8_t pixels[16];
    for (int i = 0; i < 16; ++i) pixels[i] = i % 4 == 3 ? 255 : greys[i / 4];
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return &checker;
  }

  // The caption plates that show on Image, as the slots their pointers live in.
  std::vector<TextureObject**> ShownCaptions(const ShotImage& image) {
    std::vector<TextureObject**> shown;
    for (size_t i = 0; i < captionSlots.size(); ++i) {
      std::vector<bool> mask = ColourMask(image, captionRed[i], 255, 0);
      if (std::count(mask.begin(), mask.end(), true) > 0) shown.push_back(captionSlots[i]);
    }
    return shown;
  }
};

struct SceneRoutines {
  void (*start)();
  void (*render)();
};
const SceneRoutines Scene5 = {Scene5Start, Scene5Render}, Scene6 = {Scene6Start, Scene6Render},
                    Scene7 = {Scene7Start, Scene7Render}, Scene8 = {Scene8Start, Scene8Render};

// Where Scene 6 puts a flare at clock T, from the flare's own rest, amplitude and offset.
float SwungTo(const ParticleRecord& flare, int axis, int32_t t) {
  double w = std::sin((flare.slots[13].AsInt() + t) / 1000.0);
  return float(double(flare.slots[3 + axis]) + w * double(flare.slots[6 + axis]));
}

bool WholeHundredthIn(float value, double low, double high) {
  double hundredths = std::round(double(value) * 100.0);
  return value >= low - 1e-6 && value <= high + 1e-6 &&
         std::fabs(double(value) - hundredths / 100.0) < 1e-6;
}
}  // namespace

TEST_F(LateScenes, CaptionsShowInTheirWindowsAndNowhereElse) {
  struct Row {
    SceneRoutines scene;
    int32_t t;
    TextureObject** caption;  // null: no caption at all
  };
  const Row rows[] = {
      {Scene5, 94538, nullptr},     {Scene5, 94539, &Text10[1]},  {Scene5, 95471, &Text10[1]},
      {Scene5, 95472, &Text10[2]},  {Scene5, 96427, &Text10[3]},  {Scene5, 97369, &Text10[3]},
      {Scene5, 97370, &Text10[4]},  {Scene5, 98314, &Text10[5]},  {Scene5, 101142, &Text10[5]},
      {Scene5, 101143, nullptr},    {Scene5, 101600, nullptr},
      {Scene6, 29808, nullptr},     {Scene6, 29809, &Text2[1]},   {Scene6, 31683, &Text2[3]},
      {Scene6, 35468, &Text2[5]},   {Scene6, 37836, &Text2[6]},   {Scene6, 37837, nullptr},
      // Scene 7's one caption has no window: it shows in every frame, even far outside the
      // scene's place in the production.
      {Scene7, 0, &Text5},          {Scene7, 56735, &Text5},      {Scene7, 58600, &Text5},
      {Scene7, 60514, &Text5},      {Scene8, 60514, nullptr},     {Scene8, 63000, nullptr},
      {Scene8, 66183, nullptr},
  };
  for (const Row& row : rows) {
    DemoClock = row.t;
    row.scene.start();
    std::vector<TextureObject**> expected;
    if (row.caption) expected.push_back(row.caption);
    EXPECT_EQ(ShownCaptions(Frame(row.scene.render, row.t)), expected) << "t = " << row.t;
  }
}

TEST_F(LateScenes, Scene6SetsUpFlaresOnTheSwingRuleOnBlack) {
  glClearColor(0.3f, 0, 0, 1);
  const int32_t setUpClock = 28391, laterClock = 29017;
  DemoClock = setUpClock;
  Scene6Start();

  float clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0, 0, 0, 1}));

  for (int i = 0; i < ParticleRecordCount; ++i) {
    const ParticleRecord& flare = Particles400->records[i];
    if (i < 1 || i > 400) {
      for (const ParticleSlot& slot : flare.slots) ASSERT_EQ(slot.bits, 0u) << "record " << i;
      continue;
    }
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_TRUE(WholeHundredthIn(flare.slots[3 + axis], -4.0, 3.99)) << "rest of " << i;
      EXPECT_TRUE(WholeHundredthIn(flare.slots[6 + axis], -2.0, 1.99)) << "swing of " << i;
      EXPECT_EQ(flare.slots[axis].AsFloat(), SwungTo(flare, axis, setUpClock)) << "flare " << i;
    }
    int32_t offset = flare.slots[13].AsInt();
    EXPECT_TRUE(offset >= 0 && offset < 3000) << "offset of " << i << ": " << offset;
    for (int slot = 9; slot <= 12; ++slot) EXPECT_EQ(flare.slots[slot].bits, 0u);
  }

  // The update moves every flare to the rule at the frame's clock and nothing else.
  std::vector<ParticleRecord> before(&Particles400->records[0], &Particles400->records[401]);
  DemoClock = laterClock;
  Scene6Update();
  int moved = 0;
  for (int i = 1; i <= 400; ++i) {
    const ParticleRecord& flare = Particles400->records[i];
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(flare.slots[axis].AsFloat(), SwungTo(flare, axis, laterClock)) << "flare " << i;
      moved += flare.slots[axis].bits != before[i].slots[axis].bits;
    }
    for (int slot = 3; slot < ParticleSlotCount; ++slot)
      EXPECT_EQ(flare.slots[slot].bits, before[i].slots[slot].bits) << "flare " << i;
  }
  EXPECT_GT(moved, 0);
}

TEST_F(LateScenes, Scene6DrawsTheFlaresWhereTheRecordsHoldThem) {
  // The first frame shows the set-up's positions; a frame at the same clock after the flares
  // have been moved elsewhere shows them there, and moving them back restores the picture.
  const int32_t t = 30000;
  DemoClock = t;
  Scene6Start();
  ShotImage setUp = Frame(Scene6Render, t);
  DemoClock = t + 1500;
  Scene6Update();
  ShotImage moved = Frame(Scene6Render, t);
  DemoClock = t;
  Scene6Update();
  ShotImage back = Frame(Scene6Render, t);
  EXPECT_GT(DifferingShare(setUp, moved, 8), 0.001);
  EXPECT_EQ(MaxDifference(setUp, back), 0);
}

TEST_F(LateScenes, Scene6PetalsIssuedOnceGiveTheWrittenSequencesFrame) {
  // Clocks where the knot is small, where it fills the window, and a caption's frame.
  for (int32_t t : {28400, 30000, 33000, 36100}) {
    SCOPED_TRACE(t);
    DemoClock = t;
    Timelines[1]->CurrentScene = 0;
    Scene6Start();
    Scene6OutlineIssues = 12;
    Scene6FilledIssues = 16;
    const ShotImage written = Frame(Scene6Render, t);
    Scene6OutlineIssues = Scene6FilledIssues = 1;
    const ShotImage once = Frame(Scene6Render, t);
    EXPECT_EQ(once.rgb, written.rgb);
  }
}

TEST_F(LateScenes, Scene5TubeWithoutHiddenTwinsGivesTheWrittenSequencesFrame) {
  // The scene's first frame, the tube turned through the eye, a caption's frame and the last.
  for (int32_t t : {93600, 94200, 96000, 99100, 101500}) {
    SCOPED_TRACE(t);
    DemoClock = t;
    Timelines[1]->CurrentScene = 0;
    Scene5Start();
    Scene5DrawsEveryTriangle = true;
    const ShotImage written = Frame(Scene5Render, t);
    Scene5DrawsEveryTriangle = false;
    const ShotImage walked = Frame(Scene5Render, t);
    EXPECT_EQ(walked.rgb, written.rgb);
  }
}

TEST_F(LateScenes, BlurTwistFollowsTheTickCountNotTheClock) {
  struct Row {
    const char* name;
    SceneRoutines scene;
    int32_t t;
  };
  const Row rows[] = {{"Scene5", Scene5, 97000}, {"Scene7", Scene7, 58000},
                      {"Scene8", Scene8, 63000}};
  for (const Row& row : rows) {
    DemoClock = row.t;
    row.scene.start();
    // sin(g / 1000) is 0 at g = 0 and 1 at g = 1571: no twist against the strongest one.
    PlatformSetVirtualTicks(0);
    ShotImage calm = Frame(row.scene.render, row.t);
    ShotImage again = Frame(row.scene.render, row.t);
    PlatformSetVirtualTicks(1571);
    ShotImage twisted = Frame(row.scene.render, row.t);
    EXPECT_EQ(MaxDifference(calm, again), 0) << row.name;
    EXPECT_GT(DifferingShare(calm, twisted, 8), 0.05) << row.name;
  }
}
