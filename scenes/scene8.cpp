// scene8.cpp — Flapping tile wall: 41 x 41 square tiles in front of the viewer, each showing a
// small window of the people picture that scrolls diagonally with the clock. Every tile is a
// front and a back quad 0.1 apart; the tiles of one row share a flap wave that travels from
// row to row, 4.5 degrees of phase apart. The wall sways, and its twist grows with the clock
// (30 degrees of amplitude at one minute); a strong rotating zoom blur whose twist follows the
// system tick count smears it. No captions.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "engine/fx/camera.h"
#include "engine/fx/overlay.h"
#include "engine/fx/render_pipeline.h"
#include "engine/frame_state.h"
#include "platform/platform.h"
#include "scenes/production_objects.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"

namespace {
constexpr int WallReach = 20;  // rows and columns -20 ... 20
constexpr double TileSpacing = 2.5;  // tile c's centre is at x = c / 2.5
constexpr double TileHalf = 0.2;
constexpr double FrontLift = 0.1;    // the front quad stands this far before the back quad

constexpr int32_t BlurLayers = 30;
constexpr float BlurSpread = 0.2f, BlurAlpha = 0.5f;

// The flap of wave index k, in world units of depth.
double FlapWave(int k, double t) { return SinDeg(4.5 * k + t / 10.0); }

// Where a tile's texture window starts: the clock in seconds plus a tenth per row or column.
// The absolute value mirrors the picture where the sum is negative, which only happens while
// the clock is below 2.1 s.
float Scroll(double t, int offset) { return float(std::fabs(t / 1000.0 + offset / 10.0)); }

void EmitTileQuad(float s0, float s1, float u0, float u1, float x0, float x1, float y0,
                  float y1, float leftZ, float rightZ) {
  glNormal3f(0.0f, 0.0f, 1.0f);
  glTexCoord2f(s0, u0);
  glVertex3f(x0, y0, leftZ);
  glTexCoord2f(s1, u0);
  glVertex3f(x1, y0, rightZ);
  glTexCoord2f(s1, u1);
  glVertex3f(x1, y1, rightZ);
  glTexCoord2f(s0, u1);
  glVertex3f(x0, y1, leftZ);
}
}  // namespace

void Scene8Start() { SceneStartGuard(8); }

void Scene8Render() {
  const int32_t t = DemoClock;
  // The start-up view: the eye at the origin looking down -z adds nothing to the projection.
  glLoadIdentity();
  SetCamera(MainCamera, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f);
  ApplyCamera(MainCamera);
  glLoadIdentity();

  glTranslatef(0.0f, 0.0f, -6.8f);
  glRotatef(float(SinDeg(t / 50.0)), 1.0f, 0.6f, 0.2f);  // at most one degree: a shiver
  glRotatef(float((t / 2000.0) * std::sin(t / 1000.0)), 0.0f, 0.0f, 1.0f);
  glRotatef(float(-15.0 * std::sin(t / 1500.0)), 0.0f, 0.0f, 1.0f);
  glRotatef(float(-15.0 * std::sin(t / 1600.0)), 1.0f, 0.0f, 0.0f);

  // Blending is off, so the alpha of 0.5 has no effect; the depth test lets each front quad
  // hide most of its back quad.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, PeopleTexture->glName);
  glColor4f(0.8f, 0.8f, 0.8f, 0.5f);
  glBegin(GL_QUADS);
  for (int r = -WallReach; r <= WallReach; ++r) {
    const double leftFlap = FlapWave(r, t), rightFlap = FlapWave(r - 1, t);
    const float y0 = float(r / TileSpacing - TileHalf), y1 = float(r / TileSpacing + TileHalf);
    const float u0 = Scroll(t, r), u1 = Scroll(t, r - 1);
    for (int c = -WallReach; c <= WallReach; ++c) {
      const float x0 = float(c / TileSpacing - TileHalf);
      const float x1 = float(c / TileSpacing + TileHalf);
      const float s0 = Scroll(t, c - 1), s1 = Scroll(t, c);
      EmitTileQuad(s0, s1, u0, u1, x0, x1, y0, y1, float(leftFlap + FrontLift),
                   float(rightFlap + FrontLift));
      EmitTileQuad(s0, s1, u0, u1, x0, x1, y0, y1, float(leftFlap), float(rightFlap));
    }
  }
  glEnd();

  CaptureAndRedraw(MainPipeline);
  const double g = PlatformTicks();
  RotoZoomBlur(MainFX, BlurLayers, BlurSpread, float(std::sin(g / 1000.0) / 10.0), BlurAlpha);
}

void Scene8Update() {}
