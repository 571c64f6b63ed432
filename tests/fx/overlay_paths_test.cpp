// The CPU overlay path against the GL one, which stays the reference: every blur kind at
// several window sizes, spreads, turns and shifts, on a picture with smooth parts, hard edges
// and a varying alpha. Pixels within the overlay tolerance; the GL state and depth left behind
// the same.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/fx/overlay.h"
#include "engine/fx/overlay_path.h"
#include "engine/window.h"
#include "tests/support/offline_shots.h"

namespace {
constexpr int S = 1024;

// Gradients and ripples with a few hard-edged blocks, alpha rising across the window.
void DrawTestPicture() {
  const int w = WindowWidth, h = WindowHeight;
  std::vector<uint8_t> pixels(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
      const bool block = ((x / 37) + (y / 29)) % 5 == 0;
      p[0] = uint8_t(block ? 250 : 255 * x / w);
      p[1] = uint8_t(128 + 120 * std::sin(x * 0.05) * std::cos(y * 0.07));
      p[2] = uint8_t(block ? 10 : 255 * y / h);
      p[3] = uint8_t(96 + 159 * x / w);
    }
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRasterPos3f(0, 0, 0.5f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

ShotImage ReadWindow() {
  ShotImage image;
  image.width = WindowWidth;
  image.height = WindowHeight;
  std::vector<uint8_t> rgba(size_t(image.width) * image.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  image.rgb.resize(size_t(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c)
        image.rgb[(size_t(image.height - 1 - y) * image.width + x) * 3 + c] =
            rgba[(size_t(y) * image.width + x) * 4 + c];
  return image;
}

// What a blur leaves for the code after it.
struct LeftState {
  GLint blendSrc = 0, blendDst = 0, matrixMode = 0;
  bool captureBound = false;
  GLboolean blend = 0, depthTest = 0, texturing = 0;
  GLfloat colour[4] = {};
  GLdouble projection[16] = {}, modelview[16] = {};
  std::vector<GLfloat> depth;  // a row across the middle
};

LeftState ReadState() {
  LeftState s;
  glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
  glGetIntegerv(GL_BLEND_DST, &s.blendDst);
  GLint texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  s.captureBound = GLuint(texture) == CaptureTarget->glName;
  glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
  s.blend = glIsEnabled(GL_BLEND);
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  s.texturing = glIsEnabled(GL_TEXTURE_2D);
  glGetFloatv(GL_CURRENT_COLOR, s.colour);
  glGetDoublev(GL_PROJECTION_MATRIX, s.projection);
  glGetDoublev(GL_MODELVIEW_MATRIX, s.modelview);
  s.depth.resize(size_t(WindowWidth));
  glReadPixels(0, WindowHeight / 2, WindowWidth, 1, GL_DEPTH_COMPONENT, GL_FLOAT, s.depth.data());
  return s;
}

void ExpectSameState(const LeftState& gl, const LeftState& cpu) {
  EXPECT_EQ(cpu.blendSrc, gl.blendSrc);
  EXPECT_EQ(cpu.blendDst, gl.blendDst);
  EXPECT_EQ(cpu.captureBound, gl.captureBound);
  EXPECT_EQ(cpu.matrixMode, gl.matrixMode);
  EXPECT_EQ(cpu.blend, gl.blend);
  EXPECT_EQ(cpu.depthTest, gl.depthTest);
  EXPECT_EQ(cpu.texturing, gl.texturing);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(cpu.colour[i], gl.colour[i]) << "colour " << i;
  for (int i = 0; i < 16; ++i) {
    EXPECT_DOUBLE_EQ(cpu.projection[i], gl.projection[i]) << "projection " << i;
    EXPECT_DOUBLE_EQ(cpu.modelview[i], gl.modelview[i]) << "modelview " << i;
  }
  EXPECT_EQ(cpu.depth, gl.depth);
}

struct Case {
  std::string name;
  std::function<void()> blur;
};

// Every blur kind with arguments the scenes use and a few beyond them.
std::vector<Case> Cases() {
  return {
      {"zoom 16 x 0.1", [] { ZoomBlur(MainFX, 16, 0.1f, 0.1f); }},
      {"zoom 10 x 0.43", [] { ZoomBlur(MainFX, 10, 0.43f, 0.43f); }},
      {"zoom 16 x 1.0 alpha 1", [] { ZoomBlur(MainFX, 16, 1.0f, 1.0f); }},
      {"roto 20 turning 0.1", [] { RotoZoomBlur(MainFX, 20, 0.4f, 0.1f, 0.9f); }},
      {"roto 30 turning -0.1", [] { RotoZoomBlur(MainFX, 30, 0.2f, -0.1f, 0.5f); }},
      {"roto 6 turning 5", [] { RotoZoomBlur(MainFX, 6, 0.3f, 5.0f, 0.8f); }},
      {"directional 12", [] { DirectionalBlur(MainFX, 12, 0.4f, 0.4f, 10, -20); }},
      {"directional 16", [] { DirectionalBlur(MainFX, 16, 0.5f, 0.5f, -20, 13); }},
      {"directional 4 far", [] { DirectionalBlur(MainFX, 4, 0.2f, 1.0f, 150, 90); }},
  };
}

struct OverlayPaths : ::testing::TestWithParam<std::pair<int, int>> {
  void SetUp() override {
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("t", GetParam().first, GetParam().second, 32, false));
    glViewport(0, 0, WindowWidth, WindowHeight);
  }
  void TearDown() override {
    OverlayRequest = OverlayChoice::Auto;
    DestroyGLWindow();
  }

  // The picture, captured and blurred on one path, with the depth test on as the scenes have it
  // (LEQUAL) or as GL starts (LESS).
  std::pair<ShotImage, LeftState> Render(OverlayChoice path, const Case& blurCase,
                                         GLenum depthTest = GL_LEQUAL) {
    OverlayRequest = path;
    InitRenderPipeline(S);
    InitOverlayFX();
    EXPECT_EQ(OverlayOnCpu, path == OverlayChoice::Cpu);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(depthTest);
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawTestPicture();
    glColor4f(0.3f, 0.6f, 0.9f, 0.7f);
    CaptureAndRedraw(MainPipeline);
    blurCase.blur();
    std::pair<ShotImage, LeftState> result = {ReadWindow(), ReadState()};
    DoneOverlayFX();
    DoneRenderPipeline();
    return result;
  }
};
}  // namespace

TEST_P(OverlayPaths, CpuBlursMatchTheGlBlurs) {
  for (const Case& blurCase : Cases()) {
    SCOPED_TRACE(blurCase.name);
    const auto [glImage, glState] = Render(OverlayChoice::Gl, blurCase);
    const auto [cpuImage, cpuState] = Render(OverlayChoice::Cpu, blurCase);
    EXPECT_TRUE(WithinOverlayTolerance(glImage, cpuImage));
    ExpectSameState(glState, cpuState);
  }
}

TEST_P(OverlayPaths, CpuBlursMatchTheGlBlursUnderALessDepthTest) {
  // GL's own starting test: the redraw's depth then stops anything drawn at it again.
  for (const Case& blurCase : {Cases()[0], Cases()[3]}) {
    SCOPED_TRACE(blurCase.name);
    const auto [glImage, glState] = Render(OverlayChoice::Gl, blurCase, GL_LESS);
    const auto [cpuImage, cpuState] = Render(OverlayChoice::Cpu, blurCase, GL_LESS);
    EXPECT_TRUE(WithinOverlayTolerance(glImage, cpuImage));
    ExpectSameState(glState, cpuState);
  }
}

// The capture alone: where its redraw is a plain copy the CPU path keeps the colours in place
// and redraws only depth; under states that would change the copy it draws the quad as GL
// does. Either way every byte of colour and depth, and of the frame in the capture texture, is
// the GL path's.
TEST_P(OverlayPaths, CaptureLeavesTheGlPathsColoursAndDepthExactly) {
  struct Row {
    std::string name;
    std::function<void()> state;
  };
  const Row rows[] = {
      {"depth test on", [] {}},
      {"depth test off", [] { glDisable(GL_DEPTH_TEST); }},
      {"depth writes off", [] { glDepthMask(GL_FALSE); }},
      {"depth test failing", [] { glDepthFunc(GL_GREATER); }},
      {"lighting on", [] { glEnable(GL_LIGHTING); }},
      {"scissored", [] {
         glEnable(GL_SCISSOR_TEST);
         glScissor(10, 20, 100, 50);
       }},
      {"outlines", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
      {"decal texture", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); }},
      {"depth offset", [] {
         glEnable(GL_POLYGON_OFFSET_FILL);
         glPolygonOffset(0, -1000);
       }},
  };
  auto render = [&](OverlayChoice path, const Row& row) {
    OverlayRequest = path;
    InitRenderPipeline(S);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawTestPicture();
    row.state();
    CaptureAndRedraw(MainPipeline);
    glPopAttrib();
    const int w = WindowWidth, h = WindowHeight;
    std::pair<std::vector<uint8_t>, std::vector<uint32_t>> frame = {
        std::vector<uint8_t>(size_t(w) * h * 4), std::vector<uint32_t>(size_t(w) * h)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.first.data());
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, frame.second.data());
    // The capture texture's window corner: the frame, for anyone who reads it later.
    std::vector<uint8_t> texture(size_t(S) * S * 4);
    glBindTexture(GL_TEXTURE_2D, CaptureTarget->glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture.data());
    for (int y = 0; y < h; ++y)
      frame.first.insert(frame.first.end(), texture.begin() + ptrdiff_t(y) * S * 4,
                         texture.begin() + (ptrdiff_t(y) * S + w) * 4);
    DoneRenderPipeline();
    return frame;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto gl = render(OverlayChoice::Gl, row);
    const auto cpu = render(OverlayChoice::Cpu, row);
    EXPECT_TRUE(gl.first == cpu.first) << "colours or the capture texture differ";
    EXPECT_TRUE(gl.second == cpu.second) << "depths differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayPaths,
                         ::testing::Values(std::make_pair(640, 480), std::make_pair(320, 240),
                                           std::make_pair(1024, 768), std::make_pair(333, 257)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

TEST(OverlayPath, AutoTakesTheCpuOnlyOnSoftwareRasterisers) {
  struct Row { const char* renderer; bool software; };
  const Row rows[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                      {"softpipe", true},
                      {"Software Rasterizer (swrast)", true},
                      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
                      {nullptr, false}};
  for (const Row& row : rows)
    EXPECT_EQ(IsSoftwareRenderer(row.renderer), row.software) << (row.renderer ? row.renderer : "null");
}
