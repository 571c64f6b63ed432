// Full screen on a real X server: Xvfb with one 1280x1024 screen. The production draws at its
// own 640x480, and the screen shows that picture scaled twice between black bars, read back
// from the X server itself; the screen keeps its mode through every way the program ends. On a
// 1920x1080 screen the display's own size is shown pixel for pixel.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/picture_size.h"
#include "engine/window.h"
#include "tests/support/offline_shots.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr int ScreenWidth = 1280, ScreenHeight = 1024;
// Xvfb lists exactly one mode, its screen's size; the mode-switch test asks for that one.
constexpr int SmallWidth = 1024, SmallHeight = 768;

// The whole screen as the X server holds it, taken by another client; empty when the
// screen is smaller than Width x Height.
ShotImage GrabScreen(const Xvfb& server, const fs::path& png, int width = ScreenWidth,
                     int height = ScreenHeight) {
  std::string command = "ffmpeg -loglevel quiet -y -f x11grab -video_size " +
                        std::to_string(width) + "x" + std::to_string(height) +
                        " -i " + server.display + " -frames:v 1 '" + png.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  return ReadPng(png.string());
}

::testing::AssertionResult Is(const uint8_t* p, int r, int g, int b) {
  if (p[0] == r && p[1] == g && p[2] == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << int(p[0]) << "," << int(p[1]) << ","
                                       << int(p[2]);
}

struct OnXvfb : ::testing::Test {
  Xvfb server;
  fs::path folder;
  void Start(int width, int height) {
    if (std::system("command -v Xvfb >/dev/null && command -v ffmpeg >/dev/null") != 0)
      GTEST_SKIP() << "Xvfb or ffmpeg missing (scripts/setup installs them)";
    server = StartXvfb(width, height);
    ASSERT_GT(server.pid, 0) << "Xvfb did not start";
    setenv("DISPLAY", server.display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    folder = fs::temp_directory_path() / ("cl-xvfb-" + std::to_string(getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    StopXvfb(server);
    if (!folder.empty()) fs::remove_all(folder);
  }
};
}  // namespace

TEST_F(OnXvfb, FullScreenScalesTheChosenSizeToTheDisplayWithBars) {
  Start(ScreenWidth, ScreenHeight);
  if (HasFatalFailure() || IsSkipped()) return;
  WindowChangesMode = false;
  ASSERT_TRUE(CreateGLWindow("Copper Lantern", 640, 480, 32, true));
  EXPECT_EQ(WindowWidth, 640);
  EXPECT_EQ(WindowHeight, 480);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);

  // Red, with a green first column and a blue top row: their width on screen gives the scale
  // and their place the bars. A loaded machine may show the window late: the frame is
  // presented again until a few telling pixels are on the screen, for up to ten tries.
  ShotImage screen;
  for (int attempt = 0; attempt < 10; ++attempt) {
    glViewport(0, 0, 640, 480);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(1, 0, 0, 1);
    glScissor(0, 0, 640, 480);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 1, 0, 1);
    glScissor(0, 0, 1, 480);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 1, 1);
    glScissor(1, 479, 639, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // What a scene's capture reads is the chosen-size frame, not the screen.
    uint8_t corner[3];
    glReadPixels(639, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, corner);
    EXPECT_TRUE(Is(corner, 255, 0, 0));
    SwapGLWindow();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the present leaves the frame's state";
    glDisable(GL_SCISSOR_TEST);
    std::this_thread::sleep_for(300ms);

    screen = GrabScreen(server, folder / "screen.png");
    ASSERT_EQ(screen.width, ScreenWidth);
    ASSERT_EQ(screen.height, ScreenHeight);
    if (Is(screen.At(1, 500), 0, 255, 0) && Is(screen.At(5, 33), 0, 0, 255) &&
        Is(screen.At(640, 500), 255, 0, 0))
      break;
  }
  // 640x480 twice is 1280x960: 32 rows of black above and below.
  for (int x = 0; x < ScreenWidth; x += 5) {
    for (int y : {0, 31, 992, 1023}) EXPECT_TRUE(Is(screen.At(x, y), 0, 0, 0)) << x << "," << y;
    EXPECT_TRUE(Is(screen.At(x, 32), x < 2 ? 0 : 0, x < 2 ? 255 : 0, x < 2 ? 0 : 255))
        << "top row at " << x;
  }
  for (int y = 34; y < 992; y += 5) {
    EXPECT_TRUE(Is(screen.At(0, y), 0, 255, 0)) << y;
    EXPECT_TRUE(Is(screen.At(1, y), 0, 255, 0)) << y;
    EXPECT_TRUE(Is(screen.At(2, y), 255, 0, 0)) << y;
    EXPECT_TRUE(Is(screen.At(1279, y), 255, 0, 0)) << y;
  }
  EXPECT_TRUE(Is(screen.At(5, 33), 0, 0, 255));
  EXPECT_TRUE(Is(screen.At(5, 34), 255, 0, 0));

  DestroyGLWindow();
  EXPECT_EQ(GrabScreen(server, folder / "after.png").width, ScreenWidth)
      << "the screen kept its size";
}

// The display's own size on a 1920x1080 screen: a 1440x1080 picture drawn at that size and
// shown pixel for pixel between two 240-pixel bars.
TEST_F(OnXvfb, TheDesktopSizeIsShownPixelForPixelBetweenBars) {
  constexpr int Wide = 1920, High = 1080, Picture = 1440, Bar = 240;
  Start(Wide, High);
  if (HasFatalFailure() || IsSkipped()) return;
  int displayWidth = 0, displayHeight = 0, width = 0, height = 0;
  ASSERT_TRUE(PlatformDesktopSize(&displayWidth, &displayHeight));
  EXPECT_EQ(displayWidth, Wide);
  EXPECT_EQ(displayHeight, High);
  PictureLargest43(displayWidth, displayHeight, &width, &height);
  ASSERT_EQ(width, Picture);
  ASSERT_EQ(height, High);
  WindowChangesMode = false;
  ASSERT_TRUE(CreateGLWindow("Copper Lantern", width, height, 32, true));
  EXPECT_EQ(WindowWidth, Picture);
  EXPECT_EQ(WindowHeight, High);

  // Every pixel of the frame different from its neighbours: any filtering or offset shows.
  std::vector<uint8_t> frame(size_t(Picture) * High * 3);
  for (int y = 0; y < High; ++y)
    for (int x = 0; x < Picture; ++x) {
      uint8_t* p = &frame[(size_t(y) * Picture + x) * 3];
      p[0] = uint8_t(x * 7 + y);
      p[1] = uint8_t(y * 5 + x / 3);
      p[2] = uint8_t((x ^ y) * 3);
    }
  // A loaded machine may show the window late: the frame is presented again until the screen
  // holds it, for up to ten tries.
  int wrong = -1, barsLit = -1;
  for (int attempt = 0; attempt < 10 && (wrong != 0 || barsLit != 0); ++attempt) {
    glViewport(0, 0, Picture, High);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, Picture, 0, High, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2i(0, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(Picture, High, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    SwapGLWindow();
    std::this_thread::sleep_for(300ms);

    ShotImage screen = GrabScreen(server, folder / "desktop.png", Wide, High);
    ASSERT_EQ(screen.width, Wide);
    ASSERT_EQ(screen.height, High);
    wrong = barsLit = 0;
    for (int y = 0; y < High; ++y) {
      for (int x = 0; x < Wide; ++x) {
        const uint8_t* s = screen.At(x, y);
        if (x < Bar || x >= Bar + Picture) {
          barsLit += s[0] != 0 || s[1] != 0 || s[2] != 0;
          continue;
        }
        // The frame's row 0 is its bottom row; the screen's row 0 its top.
        const uint8_t* f = &frame[(size_t(High - 1 - y) * Picture + (x - Bar)) * 3];
        wrong += s[0] != f[0] || s[1] != f[1] || s[2] != f[2];
      }
    }
  }
  EXPECT_EQ(barsLit, 0) << "the bars are black";
  EXPECT_EQ(wrong, 0) << "the picture's pixels are the frame's own";
  DestroyGLWindow();
}

TEST_F(OnXvfb, TheModeSwitchLeavesTheScreenAsItWasOnEveryExit) {
  Start(SmallWidth, SmallHeight);
  if (HasFatalFailure() || IsSkipped()) return;
  if (!XvfbToolsPresent()) GTEST_SKIP() << "xdotool or xwininfo missing (scripts/setup)";
  ASSERT_TRUE(DemoDataPresent());
  std::string show = MakeShowFolder("");
  fs::remove(fs::path(show) / "data");
  fs::create_directories(fs::path(show) / "data");
  struct Row { const char* what; std::vector<std::string> args; int code; bool box; };
  const Row rows[] = {
      // A mode the screen does not list is refused before anything changes.
      {"a refused mode", {"--fullscreen-mode", "--size", "640x480"}, 1, false},
      // The loading picture is missing: the data-file error after the switch, in the "Error"
      // box once the mode is back.
      {"the data-file error", {"--fullscreen-mode", "--size", "1024x768"}, 217, true},
  };
  const std::string err = (folder / "stderr.txt").string();
  for (const Row& row : rows) {
    pid_t pid = StartProgram(show, row.args, {}, err);
    if (row.box) {
      // A person reads the report and presses Return; without the X fonts a desktop has, the
      // box cannot be drawn and the report goes to standard error instead.
      std::string box = FindWindow(server.display, "Error", 10000, pid);
      if (!box.empty()) {
        ShotImage screen = GrabScreen(server, folder / "box.png", SmallWidth, SmallHeight);
        EXPECT_EQ(screen.width, SmallWidth) << "the box shows on the desktop's mode";
        EXPECT_TRUE(SendKey(server.display, box, "Return"));
      }
      int code = WaitForExit(pid, 30000);
      std::ifstream in(err);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::ifstream report(fs::path(show) / "error.txt");
      std::string reported((std::istreambuf_iterator<char>(report)),
                           std::istreambuf_iterator<char>());
      EXPECT_EQ(code, row.code) << row.what << "; error.txt: " << reported;
      if (box.empty()) {
        EXPECT_NE(text.find("Error: data/loading.hwl"), std::string::npos) << text;
      }
    } else {
      EXPECT_EQ(WaitForExit(pid, 30000), row.code) << row.what;
    }
    ShotImage screen = GrabScreen(server, folder / "after.png", SmallWidth, SmallHeight);
    EXPECT_EQ(screen.width, SmallWidth) << row.what;
    EXPECT_EQ(screen.height, SmallHeight) << row.what;
  }
  fs::remove_all(show);
}
