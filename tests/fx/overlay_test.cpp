// The capture and the three blurs, drawn offscreen at 640 x 480 and read back.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fatal_error.h"
#include "engine/fx/overlay.h"
#include "engine/window.h"

namespace fs = std::filesystem;

namespace {
constexpr int W = 640, H = 480, S = 1024;

// A frame read back from GL, addressed with y downwards like the overlays.
struct Frame {
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(H - 1 - y) * W + x) * 4]; }
  int Red(int x, int y) const { return At(x, y)[0]; }
};

Frame ReadFrame() {
  Frame frame;
  frame.rgba.resize(size_t(W) * H * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
  return frame;
}

// Largest difference of any colour channel over the pixels both frames show, the second one
// displaced by (dx, dy).
int MaxDifference(const Frame& want, const Frame& got, int dx = 0, int dy = 0) {
  int worst = 0;
  for (int y = std::max(0, dy); y < std::min(H, H + dy); ++y)
    for (int x = std::max(0, dx); x < std::min(W, W + dx); ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int(want.At(x - dx, y - dy)[c]) - int(got.At(x, y)[c])));
  return worst;
}

void LoadPixelOrtho() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, H, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A picture in which neighbouring pixels differ sharply, so any flip, shift or half-pixel
// misalignment of the redraw shows. Written with depth values near the viewer.
void DrawBusyPicture() {
  std::vector<uint8_t> pixels(size_t(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &pixels[(size_t(y) * W + x) * 4];
      p[0] = uint8_t(x * 7);
      p[1] = uint8_t(y * 13);
      p[2] = uint8_t(x ^ y);
      p[3] = 255;
    }
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, 0, H, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRasterPos3f(0, 0, 0.9f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

// White squares on black, given by their top-left corner and side.
struct Square {
  int x, y, side;
};
void DrawSquares(std::initializer_list<Square> squares) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  LoadPixelOrtho();
  glColor4f(1, 1, 1, 1);
  for (const Square& s : squares) glRecti(s.x, s.y, s.x + s.side, s.y + s.side);
}

// What a copy drawn by layer `layer` of n (0: the redraw under them) keeps on black, when every
// later layer covers it with black: its alpha times what the later layers let through.
double CopyBrightness(int layer, int layers, double alpha) {
  auto layerAlpha = [&](int i) { return i == 0 ? 1.0 : alpha - (i - 1) * alpha / layers; };
  double kept = layerAlpha(layer);
  for (int later = layer + 1; later <= layers; ++later) kept *= 1 - layerAlpha(later);
  return kept * 255;
}

struct Overlay : ::testing::Test {
  void SetUp() override {
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("t", W, H, 32, false));
    InitRenderPipeline(S);
    InitOverlayFX();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  }
  void TearDown() override {
    DoneRenderPipeline();
    DoneOverlayFX();
    DestroyGLWindow();
  }
};
}  // namespace

TEST_F(Overlay, PipelineOwnsALinearRepeatingCaptureTexture) {
  ASSERT_NE(MainPipeline, nullptr);
  ASSERT_NE(MainFX, nullptr);
  EXPECT_TRUE(PipelineReady);
  EXPECT_EQ(CaptureSize, S);
  ASSERT_NE(CaptureTarget, nullptr);
  EXPECT_EQ(CaptureTarget->width, S);
  EXPECT_EQ(CaptureTarget->height, S);
  EXPECT_EQ(CaptureTarget->components, 4);
  EXPECT_EQ(CaptureTarget->format, uint32_t(GL_RGBA));
  EXPECT_FALSE(CaptureTarget->mipmapped);
  EXPECT_FLOAT_EQ(CaptureU(), 0.625f);
  EXPECT_FLOAT_EQ(CaptureV(), 0.46875f);

  glBindTexture(GL_TEXTURE_2D, CaptureTarget->glName);
  struct Row { GLenum name; GLint value; };
  const Row rows[] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                      {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                      {GL_TEXTURE_WRAP_S, GL_REPEAT},
                      {GL_TEXTURE_WRAP_T, GL_REPEAT}};
  for (const Row& row : rows) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, row.name, &value);
    EXPECT_EQ(value, row.value) << std::hex << row.name;
  }
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, S);

  DoneRenderPipeline();
  EXPECT_FALSE(PipelineReady);
  EXPECT_EQ(CaptureTarget, nullptr);
  EXPECT_EQ(MainPipeline, nullptr);
  InitRenderPipeline(S);  // for the teardown
}

TEST_F(Overlay, RenderTargetsUploadPlainOrMipmapped) {
  struct Row { int width, height, components; GLenum format; bool mipmapped; int levels; };
  const Row rows[] = {{64, 32, 4, GL_RGBA, false, 1}, {64, 32, 3, GL_RGB, true, 7}};
  for (const Row& row : rows) {
    RenderTarget* target =
        CreateRenderTarget(row.width, row.height, row.components, row.format, row.mipmapped);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "nothing stays bound";
    glBindTexture(GL_TEXTURE_2D, target->glName);
    GLint width = 0, lastWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, row.levels - 1, GL_TEXTURE_WIDTH, &lastWidth);
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(lastWidth, row.width >> (row.levels - 1)) << "mipmapped " << row.mipmapped;
    glBindTexture(GL_TEXTURE_2D, 0);
    const GLuint name = target->glName;
    FreeRenderTarget(target);
    EXPECT_FALSE(glIsTexture(name));
  }
}

TEST_F(Overlay, CaptureAndRedrawReproducesTheFrameAndClearsDepth) {
  // The picture's depth is nearer than the redraw's, so a capture that kept the old depth
  // values would hide the redraw behind them.
  DrawBusyPicture();
  const Frame before = ReadFrame();
  glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
  CaptureAndRedraw(MainPipeline);
  EXPECT_LE(MaxDifference(before, ReadFrame()), 1);

  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
  // The projection left behind puts the window's top-left corner at the origin.
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  EXPECT_FLOAT_EQ(projection[0], 2.0f / W);
  EXPECT_FLOAT_EQ(projection[5], -2.0f / H);
  EXPECT_FLOAT_EQ(projection[12], -1);
  EXPECT_FLOAT_EQ(projection[13], 1);
}

// With no spread, no turn and no shift every layer is the captured frame itself.
TEST_F(Overlay, BlursWithoutSpreadLeaveTheFrameUnchanged) {
  struct Row { const char* name; void (*blur)(); };
  const Row rows[] = {
      {"ZoomBlur", [] { ZoomBlur(MainFX, 10, 0, 1); }},
      {"RotoZoomBlur", [] { RotoZoomBlur(MainFX, 20, 0, 0, 0.9f); }},
      {"DirectionalBlur", [] { DirectionalBlur(MainFX, 16, 0, 0.5f, 0, 0); }},
  };
  for (const Row& row : rows) {
    DrawBusyPicture();
    const Frame before = ReadFrame();
    CaptureAndRedraw(MainPipeline);
    row.blur();
    EXPECT_LE(MaxDifference(before, ReadFrame()), 1) << row.name;
  }
}

TEST_F(Overlay, ZoomBlurStreaksABrightSquareAwayFromTheCentre) {
  // Up and to the right of the centre (320, 240).
  DrawSquares({{480, 120, 20}});
  CaptureAndRedraw(MainPipeline);
  ZoomBlur(MainFX, 10, 0.3f, 1);  // the last layer zoomed by 0.625 / 0.565
  const Frame frame = ReadFrame();
  EXPECT_GT(frame.Red(508, 114), 40) << "outside the square, further from the centre";
  EXPECT_GT(frame.Red(490, 130), 40) << "the square itself";
  EXPECT_EQ(frame.Red(472, 146), 0) << "outside the square, towards the centre";
  EXPECT_EQ(frame.Red(530, 96), 0) << "beyond the longest streak";
}

// Small squares on a circle of 200 pixels around the centre: layer i of the roto blur turns
// them by 0, 2, 6, 12 degrees for a step of 2; y runs downwards, so the turn is clockwise.
TEST_F(Overlay, RotoZoomBlurAccumulatesTheTurns) {
  const double cx = W / 2, cy = H / 2, radius = 200.5;
  DrawSquares({{518, 238, 5}});  // centre (520.5, 240.5)
  CaptureAndRedraw(MainPipeline);
  RotoZoomBlur(MainFX, 4, 0, 2, 1);
  const Frame frame = ReadFrame();
  auto redAt = [&](double degrees) {
    const double r = degrees * M_PI / 180;
    return frame.Red(int(cx + radius * std::cos(r)), int(cy + 0.5 + radius * std::sin(r)));
  };
  const double turns[] = {0, 2, 6, 12};
  for (int layer = 1; layer <= 4; ++layer)
    EXPECT_NEAR(redAt(turns[layer - 1]), CopyBrightness(layer, 4, 1), 4)
        << "layer " << layer << " at " << turns[layer - 1] << " degrees";
  for (double gap : {4.0, 9.0, 16.0, -6.0, -12.0}) EXPECT_EQ(redAt(gap), 0) << gap << " degrees";
}

// Layer i of n is shifted by i / n of the offset, its alpha falling by alpha / n per layer.
TEST_F(Overlay, DirectionalBlurStepsTheLayersToTheFullOffset) {
  struct Row { int layers; float alpha, dx, dy; int x, y; };
  const Row rows[] = {
      {10, 1.0f, 200, 0, 100, 240},   // ten copies 20 px apart to the right
      {4, 1.0f, 0, -80, 320, 400},    // four copies 20 px apart upwards
      {4, 0.5f, -60, 60, 400, 100},   // down and to the left, half alpha
      {16, 0.5f, 160, 0, 100, 300},
  };
  for (const Row& row : rows) {
    DrawSquares({{row.x - 2, row.y - 2, 5}});
    CaptureAndRedraw(MainPipeline);
    DirectionalBlur(MainFX, row.layers, 0, row.alpha, row.dx, row.dy);
    const Frame frame = ReadFrame();
    for (int i = 1; i <= row.layers + 1; ++i) {
      const int x = row.x + int(std::lround(i * row.dx / row.layers));
      const int y = row.y + int(std::lround(i * row.dy / row.layers));
      const double want = i <= row.layers ? CopyBrightness(i, row.layers, row.alpha) : 0;
      EXPECT_NEAR(frame.Red(x, y), want, 3) << "layer " << i << " of " << row.layers;
    }
  }
}

// One layer draws the whole captured frame once, shifted by exactly the offset.
TEST_F(Overlay, DirectionalBlurSingleLayerShiftsByExactlyTheOffset) {
  struct Row { float dx, dy; };
  for (const Row& row : {Row{13, 0}, Row{0, -7}, Row{-21, 9}}) {
    DrawBusyPicture();
    const Frame before = ReadFrame();
    CaptureAndRedraw(MainPipeline);
    DirectionalBlur(MainFX, 1, 0, 1, row.dx, row.dy);
    EXPECT_LE(MaxDifference(before, ReadFrame(), int(row.dx), int(row.dy)), 1)
        << row.dx << ", " << row.dy;
  }
}

// Blurs give back the enable flags and the modelview they found, whatever those were.
TEST_F(Overlay, BlursRestoreEnablesAndModelview) {
  struct Blur { const char* name; void (*run)(); };
  const Blur blurs[] = {
      {"ZoomBlur", [] { ZoomBlur(MainFX, 10, 1, 1); }},
      {"RotoZoomBlur", [] { RotoZoomBlur(MainFX, 20, 0.4f, 0.1f, 0.9f); }},
      {"DirectionalBlur", [] { DirectionalBlur(MainFX, 12, 0.4f, 0.4f, 10, 20); }},
  };
  const GLenum flags[] = {GL_BLEND, GL_DEPTH_TEST, GL_TEXTURE_2D};
  for (const Blur& blur : blurs)
    for (bool on : {false, true}) {
      CaptureAndRedraw(MainPipeline);
      for (GLenum flag : flags) on ? glEnable(flag) : glDisable(flag);
      glTranslatef(5, 6, 7);
      GLdouble modelview[16], after[16];
      glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
      blur.run();
      for (GLenum flag : flags)
        EXPECT_EQ(bool(glIsEnabled(flag)), on) << blur.name << " flag " << std::hex << flag;
      glGetDoublev(GL_MODELVIEW_MATRIX, after);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], modelview[i]) << blur.name;
      GLint blendSrc = 0, blendDst = 0;
      glGetIntegerv(GL_BLEND_SRC, &blendSrc);
      glGetIntegerv(GL_BLEND_DST, &blendDst);
      EXPECT_EQ(blendSrc, GL_SRC_ALPHA);
      EXPECT_EQ(blendDst, GL_ONE_MINUS_SRC_ALPHA);
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << blur.name;
    }
}

TEST(OverlayOrder, FxBeforeThePipelineIsFatal) {
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("cl-overlay-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  EXPECT_EXIT(InitOverlayFX(), ::testing::ExitedWithCode(FatalErrorExitCode), "");
  std::ifstream in("error.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "Sorry, but the following module had something to say:\r\n\r\nvlmOverlayFX\r\n"
            "Rendering Pipeline was not set when FX were initialized\r\n");
  fs::current_path(old);
  fs::remove_all(dir);
}
