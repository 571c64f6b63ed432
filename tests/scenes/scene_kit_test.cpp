// What every scene relies on: the start guard, Random, DrawCaption and its schedules.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"

namespace {
// Gives each test a fresh context and a fresh timeline in slot 1, the one whose CurrentScene the
// start guard test reads. A test deletes its own textures, because TearDown destroys the context.
struct SceneGl : ::testing::Test {
  void SetUp() override {
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("t", 320, 240, 32, false));
    glViewport(0, 0, 320, 240);
    Timelines[1] = CreateTimeline("Timeline1", 1000);
  }
  void TearDown() override {
    FreeTimeline(Timelines[1]);
    Timelines[1] = nullptr;
    DestroyGLWindow();
  }
};

std::vector<float> ClearColour() {
  std::vector<float> c(4);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, c.data());
  return c;
}

// A 2 x 2 plate, opaque white, so a drawn caption shows as white pixels.
TextureObject WhitePlate() {
  // Returned by value with a live GL name: the caller must delete glName before the window goes.
  TextureObject plate;
  glGenTextures(1, &plate.glName);
  glBindTexture(GL_TEXTURE_2D, plate.glName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                             255, 255, 255, 255, 255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glBindTexture(GL_TEXTURE_2D, 0);
  return plate;
}

// Pixel (160, 120) is the middle of the 320 x 240 window. The tests draw white on black, so 255
// means the caption covers it and 0 that it doesn't.
uint8_t RedAtCentre() {
  uint8_t pixel[4];
  glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  return pixel[0];
}
}  // namespace

TEST_F(SceneGl, StartGuardRunsTheSetUpOncePerEntryIntoAScene) {
  EXPECT_TRUE(SceneStartGuard(4));
  EXPECT_EQ(Timelines[1]->CurrentScene, 40);
  EXPECT_EQ(ClearColour(), (std::vector<float>{0.3f, 0.0f, 0.0f, 1.0f}));
  // Blue is a marker that neither scene's set-up uses: had the second call run the set-up again,
  // the 0.3 red would have replaced it.
  glClearColor(0, 0, 1, 1);
  EXPECT_FALSE(SceneStartGuard(4)) << "the rest of the start window does nothing";
  EXPECT_EQ(ClearColour(), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_TRUE(SceneStartGuard(6));
  EXPECT_EQ(ClearColour(), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(SceneStartGuard(4)) << "another scene in between re-arms the set-up";
}

TEST_F(SceneGl, DrawCaptionLeavesThePromisedState) {
  TextureObject plate = WhitePlate();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // An identity projection is easy to recognise afterwards: its first element is 1, which the last
  // check expects to find again.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  DrawCaption(&plate, 0.5, 0.25, 1.0);

  EXPECT_EQ(RedAtCentre(), 255) << "the plate covers the centre of the screen";
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLint src, dst, mode;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  // The blend function stays additive although blending is off, so code that enables blending
  // after a caption adds to the picture until it sets its own function.
  EXPECT_EQ(dst, GL_ONE);
  EXPECT_EQ(mode, GL_MODELVIEW);
  float colour[4], modelview[16], projection[16];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[3], 1.0f);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  // GL stores matrices by column, so elements 12 to 14 are the translation: the caption's x and y,
  // and a depth of -1.
  EXPECT_FLOAT_EQ(modelview[12], 0.5f);
  EXPECT_FLOAT_EQ(modelview[13], 0.25f);
  EXPECT_FLOAT_EQ(modelview[14], -1.0f);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_EQ(projection[0], 1.0f) << "the projection is put back";
  glDeleteTextures(1, &plate.glName);
}

TEST_F(SceneGl, CaptionWindowsShowAtTheirUpperBoundNotAtTheLower) {
  TextureObject plate = WhitePlate();
  // A window takes the address of a texture pointer, not the pointer itself, so the plate needs a
  // variable that outlives the schedule.
  TextureObject* slot = &plate;
  const CaptionWindow windows[] = {{&slot, 0.5, 0.0, 1000, 2000}};
  struct Row { int32_t t; bool shown; };
  // Clocks on both sides of each bound pin the rule start < t <= end: 1000 is still dark, 2000
  // still lit.
  for (Row row : {Row{1000, false}, Row{1001, true}, Row{2000, true}, Row{2001, false}}) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawCaptionSchedule(windows, row.t);
    EXPECT_EQ(RedAtCentre() == 255, row.shown) << "t = " << row.t;
  }
  glDeleteTextures(1, &plate.glName);
}

TEST(Random, StaysInsideItsRangeForBothSigns) {
  ResetRandom();
  bool sawZero = false, sawTop = false;
  // With ten possible values, 2000 draws reach both ends of the range; the reset seed makes the
  // outcome the same on each run.
  for (int i = 0; i < 2000; ++i) {
    int32_t up = Random(10), down = Random(-10);
    EXPECT_TRUE(up >= 0 && up <= 9) << up;
    EXPECT_TRUE(down <= 0 && down >= -9) << down;
    sawZero |= up == 0;
    sawTop |= up == 9;
  }
  EXPECT_TRUE(sawZero && sawTop);
  ResetRandom();
  // The range is wide so that two equal first draws point to the restarted sequence and not to
  // chance.
  int32_t first = Random(1000000);
  ResetRandom();
  EXPECT_EQ(Random(1000000), first) << "a fixed seed: every run lays out the same scenes";
}
