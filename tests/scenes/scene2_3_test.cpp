// The swaying wire tubes, frame by frame on stand-in pictures: the caption plate is pure green
// and the tube is the only white thing, so blue marks the tube and green the caption.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scenes/production_objects.h"
#include "scenes/scene_table.h"
#include "tests/scenes/scene_frame_fixture.h"

namespace {
// Adds the green caption plate to the frame fixture. Text4 is a global that outlives the test, so
// it is set back to null before the base fixture is torn down.
struct WireTubeFrame : SceneFrame {
  void SetUp() override {
    SceneFrame::SetUp();
    if (HasFatalFailure()) return;  // no window: nothing for the scene to set up in
    Text4 = Plate(0, 255, 0);
  }
  void TearDown() override {
    Text4 = nullptr;
    SceneFrame::TearDown();
  }
};

// The image holds three bytes per pixel, so blue sits at 2, 5, 8 and so on. The result is 0 when
// no tube was drawn.
int MaxBlue(const ShotImage& image) {
  int most = 0;
  for (size_t i = 2; i < image.rgb.size(); i += 3) most = std::max(most, int(image.rgb[i]));
  return most;
}
}  // namespace

TEST_F(WireTubeFrame, Scene2DrawsNoTubeAtExactlyItsTwoPhaseJumps) {
  Scene2Start();
  // Each jump is tried with the millisecond before and after it, so a gap wider than one
  // millisecond would fail too.
  struct Row { int32_t t; bool tube; };
  for (Row row : {Row{44448, true}, Row{44449, false}, Row{44450, true}, Row{44916, true},
                  Row{44917, false}, Row{44918, true}})
    EXPECT_EQ(MaxBlue(Frame(Scene2Render, row.t)) > 0, row.tube) << "t = " << row.t;
}

TEST_F(WireTubeFrame, Scene2CaptionHopsAtItsWindowBounds) {
  Scene2Start();
  struct Row { int32_t t; bool shown; double x, y; };
  // The caption is visible from 37837 to 45398 and hops at 39719 and 43501. Between hops it may
  // glide: it stands at x = 2.0 at 39719 and has reached 0.0 by 43500.
  const Row rows[] = {
      {37836, false, 0, 0},    {37837, true, -1.3, 0.7}, {39718, true, -1.3, 0.7},
      {39719, true, 2.0, -1.0}, {43500, true, 0.0, -1.0}, {43501, true, 2.0, 1.0},
      {45398, true, -1.5, -1.0}, {45399, false, 0, 0},
  };
  for (const Row& row : rows) {
    // A hidden caption expects an all-false mask, so a single green pixel anywhere counts as a
    // mismatch.
    std::vector<bool> expected = row.shown ? CaptionMask(row.x, row.y)
                                           : std::vector<bool>(size_t(Width) * Height);
    std::vector<bool> green = ColourMask(Frame(Scene2Render, row.t), 0, 255, 0);
    EXPECT_EQ(Mismatches(green, expected), 0) << "t = " << row.t;
  }
}

TEST_F(WireTubeFrame, BothTubesSetTheirClearColourAndLeaveFilledPolygonsWithoutTexturing) {
  struct Row { void (*start)(); void (*render)(); int32_t t; };
  for (Row row : {Row{Scene2Start, Scene2Render, 40000}, Row{Scene3Start, Scene3Render, 47000}}) {
    // Starts from a blue clear colour that neither scene uses, so a scene that failed to set its
    // own would be caught by the readback below.
    glClearColor(0, 0, 1, 1);
    row.start();
    ShotImage frame = Frame(row.render, row.t);
    EXPECT_GT(MaxBlue(frame), 0) << "the tube shows at t = " << row.t;
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0.3f, 0, 0, 1}));
    // OpenGL returns two values here, the front and the back mode, so the array needs room for
    // both.
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  }
}
