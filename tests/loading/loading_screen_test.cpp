// The loading screen rendered offscreen at each 4:3 size: dark red around the picture, the
// picture the right way up and the same shape everywhere, a white bar that starts at the same
// place for every fraction and ends where the fraction puts it, and the GL state it leaves for
// the first scene.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/window.h"
#include "image/texture.h"
#include "platform/platform.h"
#include "shell/loading_screen.h"
#include "shell/settings.h"
#include "tests/loading/loading_picture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {
// Every fraction the start-up shows, in its order.
const double StartupFractions[] = {0.1, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5,
                                   0.6, 0.7, 0.8, 0.9, 0.95, 1.0};
constexpr int BackgroundRed = 77;  // 0.3 of 255

struct Rgb {
  int r, g, b;
};

struct Frame {
  int width, height;
  std::vector<unsigned char> rgba;
  // Rows counted from the top, as on screen.
  Rgb At(int x, int y) const {
    const unsigned char* p = &rgba[(size_t(height - 1 - y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

Frame ReadFrame(int width, int height) {
  Frame frame{width, height, std::vector<unsigned char>(size_t(width) * height * 4)};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
  return frame;
}

bool IsBackground(Rgb c) { return std::abs(c.r - BackgroundRed) <= 2 && c.g <= 2 && c.b <= 2; }
bool IsWhite(Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; }
bool IsCyan(Rgb c) { return c.r < 60 && c.g > 200 && c.b > 200; }
bool IsMagenta(Rgb c) { return c.r > 200 && c.g < 60 && c.b > 200; }

// Where a point of the loading scene lands on screen, worked out from the camera the loading
// screen promises (45°, fixed 4:3, picture four units away and lifted by -0.3): pixel
// coordinates, x from the left, y from the top.
double ScreenX(double x, double distance, int width) {
  double halfWidth = distance * std::tan(22.5 * M_PI / 180) * 4.0 / 3.0;
  return (x / halfWidth + 1) / 2 * width;
}
double ScreenY(double y, double distance, int height) {
  double halfHeight = distance * std::tan(22.5 * M_PI / 180);
  return (1 - (y - 0.3) / halfHeight) / 2 * height;
}
// The first and last pixel whose centre a span covers.
int FirstPixel(double from) { return int(std::ceil(from - 0.5)); }
int LastPixel(double to) { return int(std::ceil(to - 0.5)) - 1; }

// A run of pixels on one row matching Test; -1, -1 when there is none.
template <typename Test>
std::pair<int, int> RowSpan(const Frame& frame, int y, Test test) {
  int first = -1, last = -1;
  for (int x = 0; x < frame.width; ++x) {
    if (!test(frame.At(x, y))) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

struct LoadingScreen : InTempDir {
  void SetUp() override {
    PlatformUseOffscreen();
    InTempDir::SetUp();
    fs::create_directories("data");
    WriteLoadingPicture("data/loading.hwl");
  }
};
}  // namespace

TEST_F(LoadingScreen, PictureAndBarLandWhereTheCameraPutsThemAtEverySize) {
  struct Size { int width, height; };
  const Size sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    SetDefaultSettings();
    ScreenWidth = size.width;
    ScreenHeight = size.height;
    CreateGLWindow("Copper Lantern", size.width, size.height, 32, false);
    InitLoadingScreen();

    const int w = size.width, h = size.height;
    // The picture: a 2 × 2 quad at distance 4; the bar: 0.1 nearer, over its lower half.
    int pictureLeft = FirstPixel(ScreenX(-1, 4, w)), pictureRight = LastPixel(ScreenX(1, 4, w));
    int pictureTop = FirstPixel(ScreenY(1, 4, h)), pictureBottom = LastPixel(ScreenY(-1, 4, h));
    int barTop = FirstPixel(ScreenY(-0.4, 3.9, h)), barBottom = LastPixel(ScreenY(-0.5, 3.9, h));
    int barRow = (barTop + barBottom) / 2;
    int barLeft = FirstPixel(ScreenX(-1, 3.9, w));
    int upperRow = pictureTop + (pictureBottom - pictureTop) / 16;  // above the see-through block
    int lowerRow = pictureBottom - (pictureBottom - pictureTop) / 16;

    std::vector<double> fractions = {0.0};
    fractions.insert(fractions.end(), std::begin(StartupFractions), std::end(StartupFractions));
    for (double fraction : fractions) {
      SCOPED_TRACE("fraction " + std::to_string(fraction));
      ShowProgress(fraction);
      Frame frame = ReadFrame(w, h);

      // Dark red around the picture, at the corners and just outside each edge.
      for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {pictureLeft - 3, upperRow},
                          {pictureRight + 3, upperRow}, {w / 2, pictureTop - 3},
                          {w / 2, pictureBottom + 3}})
        EXPECT_TRUE(IsBackground(frame.At(x, y))) << x << "," << y;

      // The picture's first rows at the top, its edges where the camera puts them.
      auto upper = RowSpan(frame, upperRow, IsCyan);
      EXPECT_NEAR(upper.first, pictureLeft, 1);
      EXPECT_NEAR(upper.second, pictureRight, 1);
      auto lower = RowSpan(frame, lowerRow, IsMagenta);
      EXPECT_NEAR(lower.first, pictureLeft, 1);
      EXPECT_NEAR(lower.second, pictureRight, 1);
      // Black in the picture lets the background through.
      EXPECT_TRUE(IsBackground(frame.At(w / 2, pictureTop + (pictureBottom - pictureTop) / 4)));

      // The bar: white, from the same left end every time to the fraction's right end.
      auto bar = RowSpan(frame, barRow, IsWhite);
      if (fraction == 0.0) {
        EXPECT_EQ(bar.first, -1) << "no bar at 0";
        continue;
      }
      EXPECT_NEAR(bar.first, barLeft, 1);
      EXPECT_NEAR(bar.second, LastPixel(ScreenX(fraction * 2 - 1, 3.9, w)), 1);
      auto barColumn = w / 2 < bar.second ? w / 2 : bar.first;
      EXPECT_FALSE(IsWhite(frame.At(barColumn, barTop - 2)));
      EXPECT_TRUE(IsWhite(frame.At(barColumn, barTop + 1)));
      EXPECT_TRUE(IsWhite(frame.At(barColumn, barBottom - 1)));
      EXPECT_FALSE(IsWhite(frame.At(barColumn, barBottom + 2)));
    }
    // 4:3 sizes under a fixed 4:3 camera show the square quad square.
    double shape = double(pictureRight - pictureLeft + 1) / (pictureBottom - pictureTop + 1);
    EXPECT_NEAR(shape, 1.0, 0.01);

    FreeLoadingScreen();
    DestroyGLWindow();
  }
}

TEST_F(LoadingScreen, LeavesTheStateTheFirstSceneStartsFrom) {
  SetDefaultSettings();
  CreateGLWindow("Copper Lantern", 640, 480, 32, false);
  InitLoadingScreen();
  ShowProgress(1.0);

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 640, 480}));
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_NEAR(clear[0], 0.3f, 1e-6);
  EXPECT_EQ(clear[1], 0.0f);
  EXPECT_EQ(clear[2], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);
  GLint value = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_SMOOTH);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
  EXPECT_EQ(value, GL_NICEST);
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
  GLfloat depth = 0;
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
  EXPECT_EQ(depth, 1.0f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  // The projection is the fixed 4:3 one, whatever the window.
  GLdouble projection[16], expected[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(45.0, 4.0 / 3.0, 0.1, 100.0);
  glGetDoublev(GL_PROJECTION_MATRIX, expected);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(projection[i], expected[i], 1e-6) << i;

  // The final frame still had the picture; freeing it afterwards deletes its GL texture.
  GLuint name = LoadingTexture->glName;
  EXPECT_TRUE(glIsTexture(name));
  FreeLoadingScreen();
  EXPECT_EQ(LoadingTexture, nullptr);
  EXPECT_FALSE(glIsTexture(name));
  DestroyGLWindow();
}
