// The engine window on the offscreen driver: its size, its GL context, and what events do.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/window.h"
#include "platform/platform.h"

namespace {
// A failed ASSERT in SetUp skips the test body, but TearDown still runs, so DestroyGLWindow is
// also called after a creation that failed.
struct Window : ::testing::Test {
  void SetUp() override {
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("Copper Lantern", 640, 480, 32, false));
  }
  void TearDown() override { DestroyGLWindow(); }
};

// Empties the queue so that the next event taken is the one a test pushes, not one left by window
// creation or an earlier row.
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
  // glGetString gives null when no context is current, so this checks the context rather than the
  // version.
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  // A driver may grant more depth bits than asked for, hence a lower bound and not an exact value.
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
    // Set again for each row, since an earlier row may have cleared it; a row expecting true would
    // otherwise fail for its predecessor's sake.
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

TEST(WindowSwap, FramesKeepTheirFenceInTheirOwnContext) {
  // Each swap without a window on screen waits for the frame before it through a fence; a
  // window made after another one must not wait on the fence of the context that went.
  PlatformUseOffscreen();
  for (int window = 0; window < 3; ++window) {
    ASSERT_TRUE(CreateGLWindow("Copper Lantern", 160, 120, 32, false));
    // The first swap in a context has no frame before it; the three after it do.
    for (int frame = 0; frame < 4; ++frame) {
      glClearColor(0.1f * float(frame), 0.5f, 0.2f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      SwapGLWindow();
      // GL keeps an error until it is read, so asking after each swap ties it to this window and
      // frame.
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "window " << window << ", frame " << frame;
    }
    DestroyGLWindow();
  }
}

TEST(WindowFailure, RefusedFullScreenModeIsFatal) {
  PlatformUseOffscreen();
  WindowChangesMode = true;
  // The call runs in a child process, which inherits WindowChangesMode as set above. Its exit
  // leaves this process running, and what it wrote to error.txt can be read here afterwards.
  EXPECT_EXIT(CreateGLWindow("Copper Lantern", 4000, 3000, 32, true),
              ::testing::ExitedWithCode(1), "");
  WindowChangesMode = false;
  // Binary mode keeps the \r\n pairs that the search below expects.
  std::ifstream file("error.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("vlmWinAPI\r\nScreen resolution is not supported by your gfx card!\r\n"),
            std::string::npos);
}

namespace {
// Two frames as a scene draws them, the second after a present: a triangle, the picture
// captured with glCopyTexImage2D and added back over itself shifted; each frame read back.
std::vector<uint8_t> CapturedFrames(bool fullscreen) {
  // With mode changes off, full screen keeps the display's own size, which the drawable check
  // below relies on.
  WindowChangesMode = false;
  if (!CreateGLWindow("Copper Lantern", 320, 240, 32, fullscreen)) return {};
  GLuint texture;
  glGenTextures(1, &texture);
  std::vector<uint8_t> pixels(size_t(320) * 240 * 3 * 2);
  for (int frame = 0; frame < 2; ++frame) {
    glViewport(0, 0, 320, 240);
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 320, 0, 240, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Green is 0.5 in the first frame and 1 in the second, so a stale first frame can't pass for
    // the second.
    glColor3f(1, 0.5f * float(frame + 1), 0);
    glBegin(GL_TRIANGLES);
    glVertex2f(10, 10);
    glVertex2f(300, 30);
    glVertex2f(150, 230);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter wants mipmaps; with level 0 alone the texture would be
    // incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 128, 128, 0);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(40, 20);
    glTexCoord2f(1, 0); glVertex2f(300, 20);
    glTexCoord2f(1, 1); glVertex2f(300, 230);
    glTexCoord2f(0, 1); glVertex2f(40, 230);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read before the swap, after which the back buffer's contents are undefined. The second frame
    // starts at byte 1 * 320 * 240 * 3 = 230400.
    glReadPixels(0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE, &pixels[size_t(frame) * 320 * 240 * 3]);
    SwapGLWindow();
  }
  int drawableWidth = 0, drawableHeight = 0;
  PlatformDrawableSize(WindowHandle, &drawableWidth, &drawableHeight);
  EXPECT_EQ(drawableWidth > 320, fullscreen) << "full screen covers the whole display";
  EXPECT_EQ(WindowWidth, 320);
  glDeleteTextures(1, &texture);
  DestroyGLWindow();
  return pixels;
}
}  // namespace

TEST(WindowModes, FullScreenDrawsAndCapturesTheSamePixelsAsAWindow) {
  PlatformUseOffscreen();
  std::vector<uint8_t> windowed = CapturedFrames(false);
  std::vector<uint8_t> fullscreen = CapturedFrames(true);
  // CapturedFrames returns nothing when its window can't be made, and two empty results would
  // compare equal.
  ASSERT_FALSE(windowed.empty());
  EXPECT_TRUE(windowed == fullscreen);
  // Pixel (160, 120) of the first frame, inside the triangle: red is full there, against about 26
  // for the clear colour.
  const uint8_t* middle = &windowed[(size_t(120) * 320 + 160) * 3];
  EXPECT_GT(middle[0], 200) << "the frame shows the triangle";
}
