// The coder mode's reload: which save reloads what and what the show keeps, as plain logic,
// and then through the production itself on the offscreen driver: a new window for a scene,
// a damaged script, a picture saved over and a damaged one.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/fx/overlay.h"
#include "engine/fx/render_pipeline.h"
#include "engine/music/music.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "shell/dev_mode.h"
#include "shell/dev_reload.h"
#include "shell/dev_scale.h"
#include "shell/dev_timeline_bar.h"
#include "shell/frame.h"
#include "shell/loading_screen.h"
#include "shell/production.h"
#include "shell/scene_spans.h"

namespace fs = std::filesystem;

namespace {
// B keeps a counter so that its body differs from A's. A linker that folds identical functions
// could otherwise give both one address, and the callbacks of the two scenes would compare equal.
void A() {}
void B() { static int calls; ++calls; }
}  // namespace

TEST(DevReload, EachSavedFileReloadsItsOwnPart) {
  struct Row { const char* file; DevReloadKind kind; };
  const Row rows[] = {
      {"script.dlx", DevReloadKind::Script},
      {"data/flare.hwl", DevReloadKind::Picture},
      {"data/text7_3.hwl", DevReloadKind::Picture},
      {"data/people_alpha.hwl", DevReloadKind::Picture},
      {"data/redcheckers.tex", DevReloadKind::Checker},
      {"copperlantern.ogg", DevReloadKind::Soundtrack},
      {"data/loading.hwl", DevReloadKind::None},  // gone once the show plays
      {"data/notes.txt", DevReloadKind::None},
  };
  // The enum values are compared as int, and the file name goes into the message, so a failure
  // tells which row broke.
  for (const Row& row : rows)
    EXPECT_EQ(int(DevReloadKindOf(row.file, "copperlantern.ogg")), int(row.kind)) << row.file;
  // The soundtrack is recognised by the name in the second argument, not by its ending: the same
  // file that was Soundtrack in the table is None once that argument differs.
  EXPECT_EQ(int(DevReloadKindOf("copperlantern.ogg", "")), int(DevReloadKind::None));
}

TEST(DevReload, TheSceneAtTheClockSetsUpAgainOnlyWhenItOrItsWindowChanged) {
  SceneModule* a = CreateSceneModule("A", A, A, A);
  SceneModule* b = CreateSceneModule("B", B, B, B);
  Timeline* before = CreateTimeline("T", 10000);
  ScheduleScene(before, a, 0, 4999);
  ScheduleScene(before, b, 5000, 9999);
  // Each row cuts the 10000 long timeline in two without gap or overlap: bFirst is aLast + 1, and
  // the second scene runs on to 9999 in every row.
  struct Row {
    const char* what;
    int32_t aLast, bFirst;  // the new script's hand-over
    int32_t clock;
    bool setUp;
  };
  // A scene needs its set-up again when another scene covers the clock or when its own window
  // differs. With the hand-over at 2999/3000, clock 4000 passes from the first scene to the
  // second. With 3999/4000, clock 9000 stays in the second scene, but its window now starts at
  // 4000 instead of 5000, so that row is true too.
  const Row rows[] = {
      {"nothing changed", 4999, 5000, 2000, false},
      {"the other scene's window moved", 4999, 5000, 7000, false},
      {"the playing scene's window grew", 5999, 6000, 2000, true},
      {"another scene covers the clock", 2999, 3000, 4000, true},
      {"the hand-over moved elsewhere, not the scene at the clock", 3999, 4000, 9000, true},
  };
  // Both timelines hold the same two modules, so a difference can come only from the windows or
  // from which scene is at the clock. Freeing a timeline must leave its modules alive, as the next
  // row schedules them again; they are freed last.
  for (const Row& row : rows) {
    Timeline* after = CreateTimeline("T", 10000);
    ScheduleScene(after, a, 0, row.aLast);
    ScheduleScene(after, b, row.bFirst, 9999);
    EXPECT_EQ(DevSceneChanged(*before, *after, row.clock), row.setUp) << row.what;
    FreeTimeline(after);
  }
  FreeTimeline(before);
  FreeSceneModule(a);
  FreeSceneModule(b);
}

TEST(DevDisplay, GrowsWithThePictureAboveTheSizesOfToday) {
  struct Row { int width, height; float scale; };
  // The larger rows follow the biggest 4:3 area that fits, its height divided by 480: 1920 x 1080
  // gives 1080 / 480 = 2.25, while 1200 x 1500 is bound by its width, 1200 * 3 / 4 = 900. By that
  // rule 1024 x 768 would give 1.6, but sizes up to there keep 1.
  const Row rows[] = {{640, 480, 1}, {1024, 768, 1}, {1024, 1024, 1}, {1280, 960, 2},
                      {1440, 1080, 2.25f}, {1920, 1080, 2.25f}, {3840, 2160, 4.5f},
                      {1200, 1500, 900.0f / 480}};
  for (const Row& row : rows)
    EXPECT_FLOAT_EQ(DevDisplayScale(row.width, row.height), row.scale) << row.width << "x" << row.height;
}

TEST(DevBar, MapsItsWidthOntoTheShow) {
  DevBarLayout bar = DevBarPlace(640, 480, 2, 1.0f);
  EXPECT_FLOAT_EQ(bar.left, 8);
  EXPECT_FLOAT_EQ(bar.right, 632);
  EXPECT_FLOAT_EQ(bar.bottom, 472);
  // At scale 1 the bar keeps a margin of 8 on the left, right and bottom. Its top is 472 - 36 - 28
  // = 408, which the hit checks below rely on.
  EXPECT_FLOAT_EQ(bar.top, 472 - 2 * 18 - 28);
  struct Row { int x; int32_t clock; };
  // The bar is 624 wide, so x = 320 gives (320 - 8) / 624 = 0.5 of 10000, or 5000. Positions left
  // of the bar clamp to 0. The right edge would be 10000 but is held at the last argument, 9900.
  const Row rows[] = {{8, 0}, {0, 0}, {320, 5000}, {632, 9900}, {700, 9900}};
  for (const Row& row : rows) EXPECT_EQ(DevBarClockAt(bar, row.x, 10000, 9900), row.clock) << row.x;
  // The first point lies inside 8..632 by 408..472, the second is above the top and the third is
  // left of the bar.
  EXPECT_TRUE(DevBarHit(bar, 320, 470));
  EXPECT_FALSE(DevBarHit(bar, 320, 400));
  EXPECT_FALSE(DevBarHit(bar, 2, 470));
}

namespace {
// The production from a copy of its folder, at 320 x 240 on the virtual clock, in coder mode.
struct Production : ::testing::Test {
  fs::path previous, dir;
  // The working folder moves to the copy before anything loads, because the tests open and
  // overwrite files by relative name. A fatal failure here skips the test body, but TearDown still
  // runs.
  void SetUp() override {
    previous = fs::current_path();
    // The process id keeps test processes running side by side out of each other's folder; the
    // removal clears what an earlier process with the same id may have left.
    dir = fs::temp_directory_path() / ("cl-reload-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::copy(fs::path(CL_SOURCE_DIR) / "demo", dir, fs::copy_options::recursive);
    fs::current_path(dir);
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("Copper Lantern", 320, 240, 32, false));
    InitLoadingScreen();
    LoadProduction();
    StartMusicVirtual();
    FreeLoadingScreen();
    InitRenderPipeline(1024);
    InitOverlayFX();
    EnableSpectrum();
    ASSERT_TRUE(DevModeBegin(true));
    FrameFinishedHook = ReadFrame;
  }
  // The hook goes first because ReadFrame needs the GL context, and the window goes after
  // everything that may hold GL objects. The old working folder is restored before the copy is
  // deleted, so the process does not stand in a removed directory.
  void TearDown() override {
    FrameFinishedHook = nullptr;
    DevModeEnd();
    StopMusic();
    DoneRenderPipeline();
    DoneOverlayFX();
    FreeProduction();
    DestroyGLWindow();
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  // Static because the hook is a plain function without an object. Each finished frame overwrites
  // it, so a test copies it to compare with a later one.
  static std::vector<unsigned char> frame;
  static void ReadFrame() {
    frame.assign(320 * 240 * 3, 0);
    // Rows are read without padding to match the 320 * 240 * 3 buffer. At this width a row is 960
    // bytes, already a multiple of 4; other widths would depend on this setting.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
  }
  // One pass at Clock; Key first when given.
  static void Pass(int32_t clock, int key = 0) {
    PlatformEvent event;
    // Events queued by the window system are dropped first, so the key pushed next is the one this
    // pass meets.
    while (PlatformTakeEvent(&event)) {}
    if (key) PlatformPushEvent({PlatformEventKind::KeyDown, key});
    // Music position and tick count get the same value, so repeating a pass at one clock lets no
    // time go by on either.
    SetVirtualMusicPosition(clock);
    PlatformSetVirtualTicks(uint32_t(clock));
    RunDevFramePass();
  }
  // An empty frame counts as blank too, so the checks for a drawn picture also fail if the hook
  // has not run.
  static bool Blank() {
    for (unsigned char c : frame)
      if (c != 0) return false;
    return true;
  }
  // The temporary stream closes at the end of the statement, so the whole text is written out
  // before the next pass looks at the file.
  static void Save(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};
std::vector<unsigned char> Production::frame;
}  // namespace

TEST_F(Production, ASavedScriptChangesTheSceneAtTheClockAndADamagedOneKeepsTheLastGood) {
  const int32_t clock = 30000;  // Scene6
  Pass(clock, PlatformKeySpace);  // paused: the clock and the scenes hold
  Pass(clock, 'h');               // the display off, so frames compare
  ASSERT_TRUE(DevModeState.paused);
  ASSERT_EQ(SceneNameAt(clock), "Scene6");
  std::string script = Read("script.dlx");
  // Scene2 takes over Scene6's window.
  std::string moved = script;
  // The old and new lines are both 27 characters, so the replacement leaves the rest of the script
  // in place. Starting at 28391 instead of 37837 makes Scene2's window include clock 30000.
  size_t at = moved.find("@scene Scene2 1 37837 45398");
  ASSERT_NE(at, std::string::npos);
  moved.replace(at, 27, "@scene Scene2 1 28391 45398");
  Save("script.dlx", moved);
  Pass(clock);
  Pass(clock);
  EXPECT_EQ(SceneNameAt(clock), "Scene2") << "within two frames";
  EXPECT_EQ(DemoClock, clock) << "the clock goes on where it was";
  EXPECT_TRUE(DevReloadErrors().empty());
  std::vector<unsigned char> scene2 = frame;

  Save("script.dlx", moved + "@scene Scene2 1 nine 45398 \n");
  Pass(clock);
  // The script ends in a newline, so the appended line is one past the number of newlines. The
  // reported line is computed this way so that edits to the script do not break the test.
  int line = 1 + int(std::count(moved.begin(), moved.end(), '\n'));
  EXPECT_EQ(DevReloadErrors(), std::vector<std::string>{"script.dlx:" + std::to_string(line) +
                                                        ": Something is wrong with the Script! "
                                                        "(Could not read Scene Start Time)"});
  EXPECT_EQ(SceneNameAt(clock), "Scene2") << "the last good script stays";
  EXPECT_FALSE(Blank()) << "the show keeps drawing";

  Save("script.dlx", script);
  Pass(clock);
  EXPECT_TRUE(DevReloadErrors().empty()) << "a good save clears the error";
  EXPECT_EQ(SceneNameAt(clock), "Scene6");
}

TEST_F(Production, APictureSavedOverChangesTheFrameAndADamagedOneIsSaid) {
  const int32_t clock = 30000;  // Scene6 shows its first caption, data/text2_1.hwl
  Pass(clock, PlatformKeySpace);
  Pass(clock, 'h');
  Pass(clock);
  std::vector<unsigned char> before = frame;
  ASSERT_FALSE(Blank());
  Pass(clock);
  // This repeat proves that a paused pass is reproducible; without it, the difference expected
  // after the save could come from something other than the picture.
  ASSERT_EQ(frame, before) << "a held frame draws the same";
  std::string other = Read("data/text1_1.hwl");
  Save("data/text2_1.hwl", other);
  Pass(clock);
  EXPECT_NE(frame, before) << "the new picture shows at the next frame";
  EXPECT_TRUE(DevReloadErrors().empty());
  std::vector<unsigned char> replaced = frame;

  // Only the first 40 bytes are saved, so the file exists but cannot be decoded.
  Save("data/text2_1.hwl", other.substr(0, 40));
  Pass(clock);
  ASSERT_EQ(DevReloadErrors().size(), 1u);
  // A search from the end limited to position 0 is a prefix test: the message must begin with the
  // file name, whatever reason follows.
  EXPECT_EQ(DevReloadErrors()[0].rfind("data/text2_1.hwl: ", 0), 0u) << DevReloadErrors()[0];
  EXPECT_EQ(frame, replaced) << "the last good picture stays";
}

TEST_F(Production, TheCheckerRecipeAndTheSoundtrackReloadAndTheirDamageIsSaid) {
  const int32_t clock = 95000;  // Scene5, the checkered tube
  // The display stays on here, since this test compares no frames and checks only that something
  // is drawn.
  Pass(clock, PlatformKeySpace);
  std::string recipe = Read("data/redcheckers.tex"), music = Read("copperlantern.ogg");
  struct Step {
    const char* file;
    std::string text;
    std::string errorStart;  // empty: the save is used
  };
  // Each damaged save is followed by the original bytes, read before the first overwrite. The good
  // step shows that the error clears, and leaves one error at most for the next damaged step to
  // find.
  const Step steps[] = {
      {"data/redcheckers.tex", recipe.substr(0, 7), "data/redcheckers.tex: "},
      {"data/redcheckers.tex", recipe, ""},
      {"copperlantern.ogg", "not a sound", "copperlantern.ogg: "},
      {"copperlantern.ogg", music, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.file) + (step.errorStart.empty() ? " good" : " damaged"));
    Save(step.file, step.text);
    Pass(clock);
    std::vector<std::string> errors = DevReloadErrors();
    if (step.errorStart.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].rfind(step.errorStart, 0), 0u) << errors[0];
    }
    EXPECT_EQ(DemoClock, clock) << "the clock stays where it was";
    EXPECT_FALSE(Blank());
  }
}
