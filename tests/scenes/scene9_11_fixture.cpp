#include "tests/scenes/scene9_11_fixture.h"

#include <GL/gl.h>

#include <algorithm>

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

void SceneStage::SetUp() {
  PlatformUseOffscreen();
  ASSERT_TRUE(CreateGLWindow("t", Width, Height, 32, false));
  glViewport(0, 0, Width, Height);
  Timelines[1] = CreateTimeline("Timeline1", 1000);
  Particles400 = CreateParticleSystem(400);
  Particles200 = CreateParticleSystem(200);
  Particles600 = CreateParticleSystem(600);
  Particles2000 = CreateParticleSystem(2000);
  MainCamera = CreateCamera(0, 0, 0, 0, 0, -1, 0, 1, 0);
  InitRenderPipeline(1024);
  InitOverlayFX();
  ResetRandom();
  std::fill(std::begin(Spectrum), std::end(Spectrum), 0.0f);
  // What the loading screen hands to the first scene.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  PeopleTexture = Plate({24, 24, 24});
  FlareTexture = Plate({16, 16, 16});
  Text6 = Plate(Text6Colour);
  for (int n = 1; n <= 5; ++n) {
    Text7[n] = Plate(CaptionColour(7, n));
    Text8[n] = Plate(CaptionColour(8, n));
    Text9[n] = Plate(CaptionColour(9, n));
  }
}

void SceneStage::TearDown() {
  for (TextureObject* plate : plates) {
    glDeleteTextures(1, &plate->glName);
    delete plate;
  }
  PeopleTexture = FlareTexture = Text6 = nullptr;
  std::fill(std::begin(Text7), std::end(Text7), nullptr);
  std::fill(std::begin(Text8), std::end(Text8), nullptr);
  std::fill(std::begin(Text9), std::end(Text9), nullptr);
  DoneOverlayFX();
  DoneRenderPipeline();
  FreeCamera(MainCamera);
  MainCamera = nullptr;
  for (ParticleSystem** system : {&Particles400, &Particles200, &Particles600, &Particles2000}) {
    FreeParticleSystem(*system);
    *system = nullptr;
  }
  FreeTimeline(Timelines[1]);
  Timelines[1] = nullptr;
  DestroyGLWindow();
}

TextureObject* SceneStage::Plate(Colour colour) {
  TextureObject* plate = new TextureObject{};
  glGenTextures(1, &plate->glName);
  glBindTexture(GL_TEXTURE_2D, plate->glName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  uint8_t pixels[16];
  for (int i = 0; i < 4; ++i) {
    pixels[4 * i] = colour.r;
    pixels[4 * i + 1] = colour.g;
    pixels[4 * i + 2] = colour.b;
    pixels[4 * i + 3] = 255;
  }
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  plates.push_back(plate);
  return plate;
}

ShotImage SceneStage::Frame(void (*render)(), int32_t t) {
  DemoClock = t;
  BeginFrame();
  render();
  glFinish();
  ShotImage image;
  image.width = Width;
  image.height = Height;
  std::vector<uint8_t> rows(size_t(Width) * Height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  image.rgb.resize(rows.size());
  const size_t stride = size_t(Width) * 3;
  for (int y = 0; y < Height; ++y)
    std::copy_n(&rows[size_t(Height - 1 - y) * stride], stride, &image.rgb[size_t(y) * stride]);
  return image;
}

int SceneStage::CountColour(const ShotImage& image, Colour colour) {
  int count = 0;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    count +=
        image.rgb[i] == colour.r && image.rgb[i + 1] == colour.g && image.rgb[i + 2] == colour.b;
  return count;
}
