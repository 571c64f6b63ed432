// The engine window on the offscreen driver: its size, its GL context, and what events do.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/window.h"
#include "platform/platform.h"

namespace {
struct Window : ::testing::Test {
  void SetUp() override {
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("Copper Lantern", 640, 480, 32, false));
  }
  void TearDown() override { DestroyGLWindow(); }
};

void Drain() {
  PlatformEvent event;
  while (PlatformTakeEvent(&event)) {}
}
}  // namespace

TEST_F(Window, WindowedHasTheChosenSizeAndACurrentContext) {
  int width = 0, height = 0;
  PlatformDrawableSize(WindowHandle, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(WindowWidth, 640);
  EXPECT_EQ(WindowHeight, 480);
  EXPECT_TRUE(Running);
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_GE(depth, 16);
}

TEST_F(Window, EscapeAndCloseClearRunningOtherKeysDoNothing) {
  struct Row { PlatformEvent event; bool running; };
  const Row rows[] = {
      {{PlatformEventKind::KeyDown, 'a'}, true},
      {{PlatformEventKind::KeyDown, 13}, true},
      {{PlatformEventKind::ScreenSave, 0}, true},
      {{PlatformEventKind::KeyDown, PlatformKeyEscape}, false},
      {{PlatformEventKind::Close, 0}, false},
  };
  for (const Row& row : rows) {
    Drain();
    Running = true;
    PlatformPushEvent(row.event);
    PlatformEvent taken;
    ASSERT_TRUE(PlatformTakeEvent(&taken));
    WindowProc(taken);
    EXPECT_EQ(Running, row.running) << "event kind " << int(row.event.kind);
  }
  // Escape only stops the loop; the window stays until the teardown.
  EXPECT_NE(WindowHandle, nullptr);
}

TEST(WindowFailure, RefusedFullScreenModeIsFatal) {
  PlatformUseOffscreen();
  WindowChangesMode = true;
  EXPECT_EXIT(CreateGLWindow("Copper Lantern", 4000, 3000, 32, true),
              ::testing::ExitedWithCode(1), "");
  WindowChangesMode = false;
  std::ifstream file("error.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("vlmWinAPI\r\nScreen resolution is not supported by your gfx card!\r\n"),
            std::string::npos);
}
