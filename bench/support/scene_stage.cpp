/*
 * Keeps one offscreen window with the production loaded, tracked by a single flag, so consecutive
 * benchmarks at one size share the costly set-up. A change of size tears everything down and
 * builds it again.
 */
#include "bench/support/scene_stage.h"

#include <GL/gl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/frame_state.h"
#include "engine/fx/overlay.h"
#include "engine/fx/render_pipeline.h"
#include "engine/picture_size.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "shell/frame.h"
#include "shell/production.h"

namespace {
bool open = false;
}  // namespace

bool EnterProductionFolder() {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  const std::string demo = std::string(CL_SOURCE_DIR) + "/demo";
  if (chdir(demo.c_str()) == 0) return true;
  std::fprintf(stderr, "no production data in %s\n", demo.c_str());
  return false;
}

void UseProductionWindow(int width, int height) {
  // A repeat at the same size returns here, so GL state left by the previous benchmark carries
  // over.
  if (open && WindowPicture.outerWidth == width && WindowPicture.outerHeight == height) return;
  CloseProductionWindow();
  PlatformUseOffscreen();
  CreateGLWindow("bench", width, height, 32, false);
  glViewport(0, 0, WindowWidth, WindowHeight);
  // What the loading screen leaves for the first scene.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
  LoadProduction();
  // Must precede InitOverlayFX, which ends in FatalError while PipelineReady is false.
  InitRenderPipeline(PictureCaptureSide());
  InitOverlayFX();
  open = true;
}

void CloseProductionWindow() {
  // Lets UseProductionWindow call this before the first window exists.
  if (!open) return;
  DoneOverlayFX();
  DoneRenderPipeline();
  FreeProduction();
  DestroyGLWindow();
  open = false;
}
