/*
 * Renders single frames of a scene in an offscreen GL window and turns them into images and pixel
 * masks a test can compare. SetUp creates the window first, since the GL calls and textures after
 * it need its context, then fills the engine's globals. Frame sets the global clock, draws and
 * reads the pixels back through ReadFrame; CaptionMask does the same for a caption alone and
 * filters the image with ColourMask. Plates stay in a list until TearDown deletes them, before the
 * context goes.
 */
#include "tests/scenes/scene_frame_fixture.h"

#include <GL/gl.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/frame_state.h"
#include "engine/fx/camera.h"
#include "engine/fx/overlay.h"
#include "engine/fx/particles.h"
#include "engine/fx/render_pipeline.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "scenes/production_objects.h"
#include "scenes/scene_kit.h"
#include "shell/frame.h"

namespace {
// Every particle system a scene may use, with the capacity the production gives it.
std::vector<std::pair<ParticleSystem**, int>> ParticleSystems() {
  // Holds the addresses of the global pointers, so SetUp can fill them and TearDown can null them
  // through the same list.
  return {{&Particles150, 150}, {&Particles400, 400}, {&Particles200, 200},
          {&Particles600, 600}, {&Particles2000, 2000}};
}
}  // namespace

void SceneFrame::SetUp() {
  PlatformUseOffscreen();
  ASSERT_TRUE(CreateGLWindow("t", Width, Height, 32, false));
  glViewport(0, 0, Width, Height);
  Timelines[1] = CreateTimeline("Timeline1", 1000);
  for (auto [system, capacity] : ParticleSystems()) *system = CreateParticleSystem(capacity);
  MainCamera = CreateCamera(0, 0, 0, 0, 0, -1, 0, 1, 0);
  InitRenderPipeline(1024);
  InitOverlayFX();
  // Restarts Random from its fixed seed, so the numbers a scene draws don't depend on the tests
  // run before.
  ResetRandom();
  std::fill(std::begin(Spectrum), std::end(Spectrum), 0.0f);
  // The state the loading screen hands to the first scene.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  white = Plate(255, 255, 255);
}

void SceneFrame::TearDown() {
  for (TextureObject* plate : plates) {
    glDeleteTextures(1, &plate->glName);
    delete plate;
  }
  DoneOverlayFX();
  DoneRenderPipeline();
  FreeCamera(MainCamera);
  MainCamera = nullptr;
  for (auto [system, capacity] : ParticleSystems()) {
    FreeParticleSystem(*system);
    *system = nullptr;
  }
  FreeTimeline(Timelines[1]);
  Timelines[1] = nullptr;
  DestroyGLWindow();
}

TextureObject* SceneFrame::Plate(uint8_t r, uint8_t g, uint8_t b) {
  TextureObject* plate = new TextureObject{};
  glGenTextures(1, &plate->glName);
  glBindTexture(GL_TEXTURE_2D, plate->glName);
  // The default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete and would not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // All four texels are equal, so linear filtering between them still yields the exact colour
  // ColourMask looks for.
  const uint8_t pixels[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  plates.push_back(plate);
  return plate;
}

namespace {
ShotImage ReadFrame(int width, int height) {
  ShotImage image;
  image.width = width;
  image.height = height;
  std::vector<uint8_t> rows(size_t(width) * height * 3);
  // GL pads rows to 4 bytes by default: a width of 321 would give 964 bytes a row, not 963, and
  // overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  image.rgb.resize(rows.size());
  size_t stride = size_t(width) * 3;
  // GL returns the bottom row first; at height 240, output row 0 is copied from row 239.
  for (int y = 0; y < height; ++y)
    std::copy_n(&rows[size_t(height - 1 - y) * stride], stride, &image.rgb[size_t(y) * stride]);
  return image;
}
}  // namespace

ShotImage SceneFrame::Frame(void (*render)(), int32_t t) {
  DemoClock = t;
  BeginFrame();
  render();
  glFinish();
  return ReadFrame(Width, Height);
}

std::vector<bool> SceneFrame::CaptionMask(double x, double y) {
  // The scene's state carries over between its frames, so this leaves all of it as it was.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glClearColor(0, 0, 0, 1);
  BeginFrame();
  DrawCaption(white, x, y, 1.0);
  glFinish();
  glPopAttrib();
  return ColourMask(ReadFrame(Width, Height), 255, 255, 255);
}

std::vector<bool> SceneFrame::ColourMask(const ShotImage& image, uint8_t r, uint8_t g,
                                         uint8_t b) {
  std::vector<bool> mask(size_t(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      // There is no tolerance: a pixel blended to 254 instead of 255 is left out.
      mask[size_t(y) * image.width + x] = p[0] == r && p[1] == g && p[2] == b;
    }
  return mask;
}

int SceneFrame::Mismatches(const std::vector<bool>& a, const std::vector<bool>& b) {
  // -1 keeps masks of different sizes from passing as equal, which is 0.
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}
