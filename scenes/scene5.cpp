// scene5.cpp — Textured tube: a short tube of 800 small triangles, filled with a scrolling
// window of the people picture and traced in white, spinning back and forth through a full
// turn about a tilted axis; a rotating zoom blur whose twist follows the system tick count, and
// the closing captions on the right. No camera: the frame's default projection looks down -z
// from the origin, so the near half of the tube passes behind the viewer as it turns.
#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/fx/camera.h"
#include "engine/fx/overlay.h"
#include "engine/fx/render_pipeline.h"
#include "engine/frame_state.h"
#include "platform/platform.h"
#include "scenes/production_objects.h"
#include "scenes/scene5.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"

namespace {
constexpr int TubeRings = 20;
constexpr int RingTriangles = 40;  // 40 x 18 degrees: each ring is walked twice
constexpr double RingStepDegrees = 18.0;
constexpr double RingRadius = 2.0;

constexpr int32_t BlurLayers = 20;
constexpr float BlurSpread = 0.4f, BlurAlpha = 0.9f;

// The three corners of triangle k of ring j: rings stand at z = -4.5 ... 5, each a circle of
// radius 2; the triangle reaches 0.9 to the right and up, 0.5 down.
struct TubeTriangle {
  float v1[3], v2[3], v3[3];
};

TubeTriangle MakeTubeTriangle(int j, int k) {
  double a = RingStepDegrees * k;
  double cx = RingRadius * SinDeg(a);
  double cy = RingRadius * CosDeg(a);
  float z = float(j / 2.0 - 5.0);
  return {{float(cx + 0.9), float(cy), z}, {float(cx), float(cy - 0.5), z},
          {float(cx), float(cy + 0.9), z}};
}

// The tube never changes shape (only the modelview turns it), so its triangles are worked out
// on first use and both passes of every frame read them: ring j = 1 ... 20 in order, triangle
// k = 1 ... 40 within each.
using Tube = std::array<TubeTriangle, TubeRings * RingTriangles>;
const Tube& TubeTriangles() {
  static const Tube tube = [] {
    Tube triangles;
    for (int j = 1; j <= TubeRings; ++j)
      for (int k = 1; k <= RingTriangles; ++k)
        triangles[(j - 1) * RingTriangles + (k - 1)] = MakeTubeTriangle(j, k);
    return triangles;
  }();
  return tube;
}

// The triangles a frame draws, in the written order: all of them, or all but the first copy
// of each bit-identical twin.
std::vector<const TubeTriangle*> TubeWalk(bool everyTriangle) {
  const Tube& tube = TubeTriangles();
  constexpr int Twin = RingTriangles / 2;  // 20 x 18 degrees: the same spot a turn later
  std::vector<const TubeTriangle*> walk;
  for (int j = 0; j < TubeRings; ++j)
    for (int k = 0; k < RingTriangles; ++k) {
      const TubeTriangle* triangle = &tube[j * RingTriangles + k];
      const bool hidden = k < Twin && std::memcmp(triangle, triangle + Twin, sizeof *triangle) == 0;
      if (everyTriangle || !hidden) walk.push_back(triangle);
    }
  return walk;
}

// True when a fragment followed later by its exact twin can change nothing: no blending, logic
// op or stencil, and a depth test (if any) under which the later of two ties wins.
bool TwinsHideFirstCopies() {
  if (glIsEnabled(GL_BLEND) || glIsEnabled(GL_COLOR_LOGIC_OP) || glIsEnabled(GL_STENCIL_TEST))
    return false;
  if (!glIsEnabled(GL_DEPTH_TEST)) return true;
  GLint test = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &test);
  return test == GL_LEQUAL || test == GL_GEQUAL || test == GL_EQUAL || test == GL_ALWAYS ||
         test == GL_NEVER;
}

const CaptionWindow Scene5Captions[] = {
    {&Text10[1], 1.1, 0.1, 94538, 95471}, {&Text10[2], 1.1, 0.1, 95471, 96426},
    {&Text10[3], 1.1, 0.1, 96426, 97369}, {&Text10[4], 1.1, 0.1, 97369, 98313},
    {&Text10[5], 1.1, 0.1, 98313, 101142},
};
}  // namespace

bool Scene5DrawsEveryTriangle = false;

void Scene5Start() { SceneStartGuard(5); }

void Scene5Render() {
  int32_t t = DemoClock;
  glLoadIdentity();
  glRotatef(float(360.0 * SinDeg(t / 100.0)), 0.4f, 0.5f, 1.0f);

  // Blending is off here (every frame ends with a caption or a blur, which leave it off), so
  // the filled triangles are opaque whatever their alpha. The scroll factor p runs from 0 to
  // 2, repeating the picture up to twice across a triangle.
  float p = float(SinDeg(t / 2000.0) + 1.0);
  static const std::vector<const TubeTriangle*> everyTriangle = TubeWalk(true);
  static const std::vector<const TubeTriangle*> lastCopies = TubeWalk(false);
  const std::vector<const TubeTriangle*>& walk =
      Scene5DrawsEveryTriangle || !TwinsHideFirstCopies() ? everyTriangle : lastCopies;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, PeopleTexture->glName);
  glColor4f(1.0f, 1.0f, 1.0f, 0.4f);
  glBegin(GL_TRIANGLES);
  for (const TubeTriangle* triangle : walk) {
    glTexCoord2f(p, 0.0f);
    glVertex3fv(triangle->v1);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3fv(triangle->v2);
    glTexCoord2f(0.0f, p);
    glVertex3fv(triangle->v3);
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);

  // The same triangles traced in white; with the depth test at less-or-equal the outlines
  // pass over the faces they trace.
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_TRIANGLES);
  for (const TubeTriangle* triangle : walk) {
    glVertex3fv(triangle->v1);
    glVertex3fv(triangle->v2);
    glVertex3fv(triangle->v3);
  }
  glEnd();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  // The twist follows the system tick count, not the music: the same moment of the
  // production shows a different twist on every run.
  CaptureAndRedraw(MainPipeline);
  double g = PlatformTicks();
  RotoZoomBlur(MainFX, BlurLayers, BlurSpread, float(std::sin(g / 1000.0) / 10.0), BlurAlpha);
  DrawCaptionSchedule(Scene5Captions, t);
}

void Scene5Update() {}
