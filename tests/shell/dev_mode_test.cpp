// The coder mode through the real window on the offscreen driver: its keys move the clock
// that a show without a stream runs on, and its display leaves the GL state alone.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/music/music.h"
#include "engine/timeline/scene_module.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "shell/dev_hud.h"
#include "shell/dev_mode.h"
#include "shell/dev_shot.h"
#include "shell/dev_timeline_bar.h"

using namespace std::chrono_literals;

namespace {
// Two scenes with the production's guard: a set-up runs only while the timeline's
// CurrentScene is not the scene's own code. Distinct bodies keep their addresses distinct.
int setupsA = 0, setupsB = 0, framesA = 0, framesB = 0;
// Runs a two-scene show in an offscreen window, pushes key and pointer events through the coder
// mode's frame pass, and reads DemoClock and the counters here to see what happened. A second part
// draws the display over an unusual GL state and compares snapshots taken before and after. The
// set-up counters rise only when the guard lets a set-up through, so a second count for the same
// scene shows that CurrentScene had been changed in between. The show must be begun before a pass
// is run and ended before the window goes.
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
// Adding zero leaves the frame counters to the render functions alone.
void UpdateA() { framesA += 0; }
void UpdateB() { framesB += 0; }

// Throws away whatever is waiting in the queue, so the next pass sees only the event a test pushes
// after it.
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

// SceneA from 0 to 10 s and SceneB to 20 s on a silent clock, in the coder mode.
bool BeginTwoSceneShow() {
  // The scenes go into timeline slot 1 because the set-ups above read their guard from
  // Timelines[1]. The ranges include their last clock, so SceneA ends at 9999 and SceneB starts at
  // 10000 without a gap or an overlap.
  Modules[1] = CreateSceneModule("SceneA", StartA, RenderA, UpdateA);
  Modules[2] = CreateSceneModule("SceneB", StartB, RenderB, UpdateB);
  Timelines[1] = CreateTimeline("Timeline1", 20000);
  ScheduleScene(Timelines[1], Modules[1], 0, 9999);
  ScheduleScene(Timelines[1], Modules[2], 10000, 19999);
  MusicFile.clear();
  MusicEndTime = 20000;
  StartMusicClock(false);
  return DevModeBegin();
}

// Undoes the show from the outside in: the coder mode and the clock stop first, and the timeline
// goes before the modules scheduled on it.
void EndTwoSceneShow() {
  DevModeEnd();
  StopMusic();
  FreeTimeline(Timelines[1]);
  FreeSceneModule(Modules[1]);
  FreeSceneModule(Modules[2]);
}

// The offscreen driver has to be chosen before the window is created. If creation fails, the
// assertion in SetUp keeps the test body from running without a GL context.
struct Window : ::testing::Test {
  void SetUp() override {
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("Copper Lantern", 320, 240, 32, false));
  }
  void TearDown() override { DestroyGLWindow(); }
};
}  // namespace

TEST_F(Window, DevKeysPauseSeekAndJumpToTheNextSceneWithItsSetUp) {
  ASSERT_TRUE(BeginTwoSceneShow());

  Drain();
  RunDevFramePass();
  EXPECT_EQ(setupsA, 1);
  PassWithKey(PlatformKeySpace);
  ASSERT_TRUE(DevModeState.paused);
  // The clock is read after the pass that paused it. A clock still running would move by about 100
  // ms during the sleep and fail the comparison.
  int32_t held = DemoClock;
  std::this_thread::sleep_for(100ms);
  RunDevFramePass();
  EXPECT_EQ(DemoClock, held) << "a paused clock holds";

  // The seek stays inside SceneA, where the guard would normally skip the set-up. The second count
  // therefore shows that a seek also clears the way for the set-up to run again.
  PassWithKey(PlatformKeyRight);
  EXPECT_EQ(DemoClock, held + 1000);
  EXPECT_EQ(setupsA, 2) << "a seek runs the scene's set-up again";

  PassWithKey(PlatformKeyPageDown);
  EXPECT_EQ(DemoClock, 10000);
  EXPECT_EQ(setupsB, 1);
  EXPECT_GT(framesB, 0);

  PassWithKey(PlatformKeySpace);
  std::this_thread::sleep_for(100ms);
  RunDevFramePass();
  // The clock resumes from 10000 and the sleep adds about 100 ms. The wide limits leave room for
  // timer error and a slow machine.
  EXPECT_GT(DemoClock, 10050) << "resumed, the clock runs from where it was held";
  EXPECT_LT(DemoClock, 12000);

  EndTwoSceneShow();
}

TEST_F(Window, TheBarSeeksFramesStepWhilePausedAndF12SavesTheFrame) {
  namespace fs = std::filesystem;
  // The saved frame is looked up by a relative name, so the test works in a folder of its own. The
  // process id in the folder's name keeps test runs at the same time apart.
  fs::path previous = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("cl-devbar-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  ASSERT_TRUE(BeginTwoSceneShow());
  Drain();
  RunDevFramePass();
  PassWithKey(PlatformKeySpace);
  ASSERT_TRUE(DevModeState.paused);

  // The bar is placed here for the same 320x240 window the show runs in, so the pointer positions
  // worked out from it fall on the bar the coder mode uses.
  const DevBarLayout bar = DevBarPlace(320, 240, 1, 1.0f);
  const int inside = int(bar.bottom) - 2;
  // Sends one pointer event per pass, so a change in DemoClock can be put down to that event.
  auto pointer = [](PlatformEventKind kind, int x, int y, bool held) {
    Drain();
    PlatformEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.held = held;
    PlatformPushEvent(event);
    RunDevFramePass();
  };
  // Just past the middle, in SceneB.
  const int middle = int((bar.left + bar.right) / 2) + 2, quarter = int(bar.left + (bar.right - bar.left) / 4);
  int before = setupsB;
  pointer(PlatformEventKind::Press, middle, inside, false);
  // The two pixels added to the middle carry the clock just past SceneB's start at 10000. The
  // limit of 10200 allows for the time that a single pixel covers.
  EXPECT_EQ(DemoClock, DevBarClockAt(bar, middle, 20000, 19900));
  EXPECT_GE(DemoClock, 10000);
  EXPECT_LT(DemoClock, 10200);
  EXPECT_EQ(setupsB, before + 1) << "a seek on the bar runs the set-up";
  // The pointer is 30 pixels higher than at the press, yet the drag still seeks by its horizontal
  // position.
  pointer(PlatformEventKind::Motion, quarter, inside - 30, true);
  EXPECT_EQ(DemoClock, DevBarClockAt(bar, quarter, 20000, 19900)) << "a drag seeks";
  int32_t dragged = DemoClock;
  pointer(PlatformEventKind::Motion, middle, inside, false);
  EXPECT_EQ(DemoClock, dragged) << "a move without the button held does not";
  pointer(PlatformEventKind::Press, middle, 10, false);
  EXPECT_EQ(DemoClock, dragged) << "a press above the bar does not";

  // The left end of the bar is clock 0, which gives the frame steps a known start. The set-ups are
  // counted after this seek, because the seek itself may run one.
  pointer(PlatformEventKind::Press, bar.left, inside, false);
  ASSERT_EQ(DemoClock, 0);
  int setups = setupsA;
  // Sixty steps reach exactly 1000 only if each one is worked out from the frame number. Adding a
  // rounded 16 ms sixty times would end at 960.
  for (int i = 0; i < 60; ++i) PassWithKey(DevKeyFrameForward);
  EXPECT_EQ(DemoClock, 1000) << "sixty steps are one second";
  EXPECT_EQ(setupsA, setups) << "a step keeps the scene's state";
  // One step back from frame 60 is frame 59, and 59 * 1000 / 60 is 983 in whole milliseconds. The
  // saved picture below takes its name from this clock.
  PassWithKey(DevKeyFrameBack);
  EXPECT_EQ(DemoClock, 983);

  PassWithKey(DevKeyShot);
  int w = 0, h = 0, channels = 0;
  ASSERT_TRUE(stbi_info(DevShotName(983).c_str(), &w, &h, &channels)) << "shot-0000983.png";
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);

  EndTwoSceneShow();
  // The old working directory comes back before the folder is removed, so the process is not left
  // standing in a deleted one.
  fs::current_path(previous);
  fs::remove_all(dir);
}

namespace {
// GL state the display must hand back untouched: (name, values to read).
struct StateValue {
  GLenum name;
  // The number of floats kept from the answer, which has to match what GL writes for the name: 4
  // for a viewport, 16 for a matrix. ReadState has room for 16.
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

// Flattens the state into one list in a fixed order, so two snapshots can be compared with ==.
// Exact comparison of floats works because restored values should be the same ones, not recomputed
// ones.
std::vector<float> ReadState() {
  std::vector<float> state;
  for (const StateValue& value : StateValues) {
    float v[16] = {};
    glGetFloatv(value.name, v);
    state.insert(state.end(), v, v + value.count);
  }
  for (GLenum name : Switches) state.push_back(glIsEnabled(name) ? 1.0f : 0.0f);
  // The texture environment mode belongs to the texture unit's environment and is read by its own
  // call, so it cannot stand in the table above.
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  state.push_back(float(mode));
  return state;
}
}  // namespace

TEST_F(Window, TheDisplayDrawsAndLeavesTheGLStateAsItFoundIt) {
  ASSERT_TRUE(DevHudCreate(320, 240));
  // In 8 bits this colour is 51, 102, 153, the background that the pixel count further down
  // compares against.
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // A scene's state, deliberately unlike what the display uses.
  GLuint texture;
  // The texture gets no image. Its name only has to be bound, so that a binding the display fails
  // to restore shows as a different number.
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
  // A row length of 7 would garble a font texture uploaded with it, so the display has to set its
  // own unpacking values and then put these back.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // GL keeps only the pointer, so the array is static and stays valid for as long as GL may refer
  // to it.
  static const float vertices[6] = {};
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);

  std::vector<float> before = ReadState();
  DevHudInfo info;
  info.clock = 12345;
  info.scene = "Scene4";
  info.frameMs = {16, 17, 40, 16};
  info.renderer = "test";
  info.overlay = "gl";
  info.errors = {"script.dlx:3: Something is wrong with the Script! (Empty Command?)"};
  DevBarInfo bar;
  bar.spans = {{0, 0, 4999, "Scene1"}, {0, 5000, 9999, "Scene2"}};
  bar.rows = 1;
  bar.loudness = {0.1f, 1.0f, 0.5f};
  bar.showEnd = 10000;
  // This gives 2345, inside Scene1, while the loop set below covers Scene2, so the marker and the
  // loop lie in different parts of the bar.
  bar.clock = 12345 % 10000;
  bar.looping = true;
  bar.loopFirst = 5000;
  bar.loopLast = 9999;
  // The info holds a pointer to the bar, which must therefore outlive the draws that use it.
  info.bar = &bar;
  info.barLayout = DevBarPlace(320, 240, 1, 1.0f);
  DevHudDraw(info, 0.016);  // the first draw also makes the font texture
  // The second draw finds the font texture already made, so the state check covers a first frame
  // and an ordinary one.
  DevHudDraw(info, 0.016);
  EXPECT_EQ(ReadState(), before);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // The display's window sits in the top left corner.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<unsigned char> corner(40 * 20 * 3);
  // GL counts rows from the bottom, so starting at 210 and reading 20 rows covers rows 10 to 29
  // from the top of the 240-row picture.
  glReadPixels(10, 240 - 30, 40, 20, GL_RGB, GL_UNSIGNED_BYTE, corner.data());
  int changed = 0;
  for (size_t i = 0; i < corner.size(); i += 3)
    if (corner[i] != 51 || corner[i + 1] != 102 || corner[i + 2] != 153) ++changed;
  // The block holds 800 pixels. Asking for more than 100 changed ones proves that something was
  // drawn without tying the test to the exact look of the display.
  EXPECT_GT(changed, 100);

  // A display grown for a large picture (its own font size) draws and hands the state back too.
  ASSERT_TRUE(DevHudCreate(1920, 1080));
  info.barLayout = DevBarPlace(1920, 1080, 1, 2.25f);
  DevHudDraw(info, 0.016);
  // The first snapshot still serves here, because the test itself has changed none of the listed
  // values since. The viewport must still be the scene's 300x200, although the display was made
  // for 1920x1080.
  EXPECT_EQ(ReadState(), before);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDeleteTextures(1, &texture);
  DevHudFree();
}
