// The coder mode through the real window on the offscreen driver: its keys move the clock
// that a show without a stream runs on, and its display leaves the GL state alone.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/music/music.h"
#include "engine/timeline/scene_module.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "shell/dev_hud.h"
#include "shell/dev_mode.h"

using namespace std::chrono_literals;

namespace {
// Two scenes with the production's guard: a set-up runs only while the timeline's
// CurrentScene is not the scene's own code. Distinct bodies keep their addresses distinct.
int setupsA = 0, setupsB = 0, framesA = 0, framesB = 0;
// Counts entries into the scene, not frames. A second count without scene B in between means that
// something changed CurrentScene, which is how the test below sees a seek run the set-up again.
void StartA() {
  if (Timelines[1]->CurrentScene == 1) return;
  Timelines[1]->CurrentScene = 1;
  ++setupsA;
}
void StartB() {
  if (Timelines[1]->CurrentScene == 2) return;
  Timelines[1]->CurrentScene = 2;
  ++setupsB;
}
void RenderA() { ++framesA; }
void RenderB() { ++framesB; }
void UpdateA() { framesA += 0; }
void UpdateB() { framesB += 0; }

// Throws away what is queued, such as events from opening the window, so that the next pass sees
// only what the test pushes.
void Drain() {
  PlatformEvent event;
  while (PlatformTakeEvent(&event)) {}
}

// One key, taken by the next pass.
void PassWithKey(int key) {
  Drain();
  PlatformPushEvent({PlatformEventKind::KeyDown, key});
  RunDevFramePass();
}

struct Window : ::testing::Test {
  void SetUp() override {
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("Copper Lantern", 320, 240, 32, false));
  }
  void TearDown() override { DestroyGLWindow(); }
};
}  // namespace

TEST_F(Window, DevKeysPauseSeekAndJumpToTheNextSceneWithItsSetUp) {
  Modules[1] = CreateSceneModule("SceneA", StartA, RenderA, UpdateA);
  Modules[2] = CreateSceneModule("SceneB", StartB, RenderB, UpdateB);
  Timelines[1] = CreateTimeline("Timeline1", 20000);
  ScheduleScene(Timelines[1], Modules[1], 0, 9999);
  // The two scenes meet at 10000 without a gap and end with the show at 20000, so Page Down from
  // the first has one exact target.
  ScheduleScene(Timelines[1], Modules[2], 10000, 19999);
  MusicFile.clear();
  MusicEndTime = 20000;
  StartMusicClock(false);
  ASSERT_TRUE(DevModeBegin());

  Drain();
  RunDevFramePass();
  EXPECT_EQ(setupsA, 1);
  PassWithKey(PlatformKeySpace);
  ASSERT_TRUE(DevModeState.paused);
  // Read after the pass that took the key, so it is the clock the pause holds; 100 ms of real time
  // must then leave it unchanged.
  int32_t held = DemoClock;
  std::this_thread::sleep_for(100ms);
  RunDevFramePass();
  EXPECT_EQ(DemoClock, held) << "a paused clock holds";

  // Seeking while paused allows an exact check: no time passes between the held clock and the
  // target.
  PassWithKey(PlatformKeyRight);
  EXPECT_EQ(DemoClock, held + 1000);
  EXPECT_EQ(setupsA, 2) << "a seek runs the scene's set-up again";

  PassWithKey(PlatformKeyPageDown);
  EXPECT_EQ(DemoClock, 10000);
  EXPECT_EQ(setupsB, 1);
  // Scene B has been drawn although the show is still paused: a pause stops the clock, not the
  // rendering.
  EXPECT_GT(framesB, 0);

  PassWithKey(PlatformKeySpace);
  std::this_thread::sleep_for(100ms);
  RunDevFramePass();
  // The sleep should bring the clock to about 10100. The lower bound allows 50 ms of slack, and
  // the upper one leaves a slow machine almost two seconds while still catching a clock that leaps
  // ahead.
  EXPECT_GT(DemoClock, 10050) << "resumed, the clock runs from where it was held";
  EXPECT_LT(DemoClock, 12000);

  DevModeEnd();
  StopMusic();
  FreeTimeline(Timelines[1]);
  FreeSceneModule(Modules[1]);
  FreeSceneModule(Modules[2]);
}

namespace {
// GL state the display must hand back untouched: (name, values to read).
struct StateValue {
  GLenum name;
  int count;
};
const StateValue StateValues[] = {
    {GL_MATRIX_MODE, 1},        {GL_VIEWPORT, 4},           {GL_SCISSOR_BOX, 4},
    {GL_BLEND_SRC, 1},          {GL_BLEND_DST, 1},          {GL_TEXTURE_BINDING_2D, 1},
    {GL_POLYGON_MODE, 2},       {GL_SHADE_MODEL, 1},        {GL_CURRENT_COLOR, 4},
    {GL_UNPACK_ROW_LENGTH, 1},  {GL_UNPACK_ALIGNMENT, 1},   {GL_MODELVIEW_MATRIX, 16},
    {GL_PROJECTION_MATRIX, 16}, {GL_COLOR_CLEAR_VALUE, 4},  {GL_DEPTH_FUNC, 1},
};
const GLenum Switches[] = {GL_BLEND,      GL_DEPTH_TEST,   GL_SCISSOR_TEST, GL_CULL_FACE,
                           GL_TEXTURE_2D, GL_LIGHTING,     GL_VERTEX_ARRAY, GL_COLOR_ARRAY,
                           GL_TEXTURE_COORD_ARRAY,         GL_NORMAL_ARRAY};

// Flattens the state into one list of floats, so two snapshots compare with a single ==. Enums and
// integers are converted the same way both times, so the exact comparison holds. The buffer fits a
// 4 x 4 matrix, the largest entry; a value with more than 16 elements would need a bigger one.
std::vector<float> ReadState() {
  std::vector<float> state;
  for (const StateValue& value : StateValues) {
    float v[16] = {};
    glGetFloatv(value.name, v);
    state.insert(state.end(), v, v + value.count);
  }
  for (GLenum name : Switches) state.push_back(glIsEnabled(name) ? 1.0f : 0.0f);
  // The texture environment has its own query and can't be listed with the values above.
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  state.push_back(float(mode));
  return state;
}
}  // namespace

TEST_F(Window, TheDisplayDrawsAndLeavesTheGLStateAsItFoundIt) {
  ASSERT_TRUE(DevHudCreate(320, 240));
  // In bytes this is 51, 102, 153 (0.2 x 255 = 51), the background the corner check at the end
  // compares with.
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // A scene's state, deliberately unlike what the display uses.
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -1, 1, -5, 5);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glViewport(5, 6, 300, 200);
  glScissor(1, 2, 3, 4);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glBlendFunc(GL_ONE, GL_ONE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glShadeModel(GL_FLAT);
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  // An upload that relied on the default unpacking would read its rows wrongly with these values,
  // so the display has to set its own for the font texture and then put these back.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // GL keeps only the pointer, so the array is static to stay valid for as long as it is set.
  static const float vertices[6] = {};
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glEnableClientState(GL_VERTEX_ARRAY);
  // No normal pointer was given, so the display must switch this array off before it draws from
  // arrays of its own.
  glEnableClientState(GL_NORMAL_ARRAY);

  std::vector<float> before = ReadState();
  DevHudInfo info;
  info.clock = 12345;
  info.scene = "Scene4";
  info.frameMs = {16, 17, 40, 16};
  info.renderer = "test";
  info.overlay = "gl";
  DevHudDraw(info, 0.016);  // the first draw also makes the font texture
  // The second draw takes the path where the font texture already exists; both must leave the
  // state alone.
  DevHudDraw(info, 0.016);
  EXPECT_EQ(ReadState(), before);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // The display's window sits in the top left corner.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<unsigned char> corner(40 * 20 * 3);
  // GL counts rows from the bottom: 210 to 229 are the rows 10 to 29 below the top edge.
  glReadPixels(10, 240 - 30, 40, 20, GL_RGB, GL_UNSIGNED_BYTE, corner.data());
  int changed = 0;
  for (size_t i = 0; i < corner.size(); i += 3)
    if (corner[i] != 51 || corner[i + 1] != 102 || corner[i + 2] != 153) ++changed;
  // The block has 800 pixels, so over an eighth must differ from the background; a few stray ones
  // don't pass.
  EXPECT_GT(changed, 100);

  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDeleteTextures(1, &texture);
  // Must come before TearDown, while the context that owns the display's texture exists.
  DevHudFree();
}
