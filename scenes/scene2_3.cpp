// scene2_3.cpp — Swaying wire tubes: 40 rings of small white triangle outlines along the z
// axis, a camera sliding along that axis, the whole tube rocking about a tilted axis, and a
// zoom blur whose strength breathes with the clock. Scene 2 sways the tube's centre line as a
// whole and shows a hopping caption; Scene 3 sways every triangle at its own rate, so its rings
// scatter. Nothing is kept between frames: every vertex is a function of the clock.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "engine/fx/camera.h"
#include "engine/fx/overlay.h"
#include "engine/fx/render_pipeline.h"
#include "engine/frame_state.h"
#include "scenes/production_objects.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"

namespace {
constexpr int TubeRings = 40;
constexpr int Scene2RingTriangles = 20;  // 20 x 18 degrees: each ring once round
constexpr int Scene3RingTriangles = 40;  // 40 x 18 degrees: each ring twice round
constexpr double RingStepDegrees = 18.0;
constexpr double RingRadius = 2.0;
constexpr double TriangleHalf = 0.5;
constexpr int32_t BlurLayers = 10;

// Scene 2's centre line jumps back in phase at these two moments; at exactly either one the
// frame shows no tube at all.
constexpr int32_t Scene2FirstJump = 44449;
constexpr int32_t Scene2SecondJump = 44917;

// Triangle k of ring j: rings stand at z = -9.5 ... 10 in steps of 0.5, each a circle of
// radius 2 in the x-y plane, its centre shifted sideways by Sway.
void EmitTubeTriangle(int j, int k, double sway) {
  double a = RingStepDegrees * k;
  double cx = sway + RingRadius * SinDeg(a);
  double cy = RingRadius * CosDeg(a);
  double z = j / 2.0 - 10.0;
  glVertex3f(float(cx + TriangleHalf), float(cy), float(z));
  glVertex3f(float(cx), float(cy - TriangleHalf), float(z));
  glVertex3f(float(cx), float(cy + TriangleHalf), float(z));
}

// Camera sliding along the tube, the tube rocking, and white outlines.
void BeginTubeFrame(int32_t t) {
  glLoadIdentity();
  SetCamera(MainCamera, 0.0f, 0.0f, float(9.0 * SinDeg(t / 20.0)), 0.1f, 0.2f, 0.0f, 0.0f, 1.0f,
            0.0f);
  ApplyCamera(MainCamera);
  glRotatef(float(80.0 * SinDeg(t / 10.0)), 0.0f, 0.5f, 1.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Back to filled polygons, then the zoom blur: s = |sin(t / 1000) / 3| + 0.2, t in radians
// here, serves as both spread and alpha.
void EndTubeFrame(int32_t t) {
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  CaptureAndRedraw(MainPipeline);
  double s = std::fabs(std::sin(t / 1000.0) / 3.0) + 0.2;
  ZoomBlur(MainFX, BlurLayers, float(s), float(s));
}

const CaptionWindow Scene2Captions[] = {
    {&Text4, -1.3, 0.7, 37836, 39718},  {&Text4, 2.0, -1.0, 39718, 41610},
    {&Text4, 0.0, -1.0, 41610, 43500},  {&Text4, 2.0, 1.0, 43500, 43981},
    {&Text4, -1.5, -1.0, 43981, 45398},
};
}  // namespace

void Scene2Start() { SceneStartGuard(2); }

void Scene2Render() {
  int32_t t = DemoClock;
  BeginTubeFrame(t);
  bool drawTube = true;
  int32_t delay = 0;
  if (t < Scene2FirstJump)
    delay = 0;
  else if (t > Scene2FirstJump && t < Scene2SecondJump)
    delay = 2000;
  else if (t > Scene2SecondJump)
    delay = 4000;
  else
    drawTube = false;
  if (drawTube) {
    double sway = 4.0 * SinDeg(double(t - delay) / 40.0);
    glBegin(GL_TRIANGLES);
    for (int j = 1; j <= TubeRings; ++j)
      for (int k = 1; k <= Scene2RingTriangles; ++k) EmitTubeTriangle(j, k, sway);
    glEnd();
  }
  EndTubeFrame(t);
  DrawCaptionSchedule(Scene2Captions, t);
}

void Scene2Update() {}

void Scene3Start() { SceneStartGuard(3); }

void Scene3Render() {
  int32_t t = DemoClock;
  BeginTubeFrame(t);
  glBegin(GL_TRIANGLES);
  for (int j = 1; j <= TubeRings; ++j)
    for (int k = 1; k <= Scene3RingTriangles; ++k) {
      // k * t is an integer product taken before the division: no rounding enters until
      // the phase becomes a real number. Within the timeline's 600000 ms it cannot overflow.
      int32_t phase = int32_t(k) * t;
      EmitTubeTriangle(j, k, 2.0 * SinDeg(phase / 80.0));
    }
  glEnd();
  EndTubeFrame(t);
}

void Scene3Update() {}
