// scene7.cpp — Rippling picture sheet: the people picture on 80 x 80 small tiles that ripple
// in depth like louvres. Every tile's left edge rides a column wave on top of its row's wave,
// its right edge the row wave only, and no edge is shared with a neighbour, so the sheet shows
// steps between its columns. The sheet tilts slowly, a directional blur whose direction turns
// with the system tick count drags the frame, and one caption stays in the lower right for the
// whole scene. No camera: the frame's default projection.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "engine/fx/overlay.h"
#include "engine/fx/render_pipeline.h"
#include "engine/frame_state.h"
#include "platform/platform.h"
#include "scenes/production_objects.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"

namespace {
constexpr int SheetTiles = 80;      // per row and per column
constexpr double TilePitch = 0.1;   // tile c's centre is at x = 0.1 c
constexpr double TileHalf = 0.05;

constexpr int32_t BlurLayers = 16;
constexpr float BlurSpread = 0.5f, BlurAlpha = 0.5f;
constexpr double BlurReach = 20.0;  // pixels the last layer is dragged

// The waves, in radians. The third term of each is a thousandth of the others: a ripple on
// the ripple.
double RowWave(int r, double t) {
  return std::sin(t / 2600.0 + 4.0 * r) + std::sin(t / 2100.0 + r) +
         std::sin(r / 4.0 + t / 2400.0) / 1000.0;
}
double ColumnWave(int c, double t) {
  return std::sin(t / 2000.0 + 6.0 * c) + std::sin(t / 2100.0 + c) +
         std::sin(t / 2400.0 + c) / 1000.0;
}
}  // namespace

void Scene7Start() { SceneStartGuard(7); }

void Scene7Render() {
  const int32_t t = DemoClock;
  glLoadIdentity();
  glTranslatef(-4.0f, -4.0f, -4.0f);
  glRotatef(float(30.0 * std::sin(t / 1500.0)), 0.0f, 0.0f, 1.0f);
  glRotatef(float(15.0 * std::sin(t / 600.0)), 1.0f, 0.0f, 0.0f);

  // Row 1 lies along the low-y edge of the sheet and shows the picture's top row.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, PeopleTexture->glName);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // A column's wave is the same in every row: worked out once per column, not per tile.
  double columnZ[SheetTiles + 1];
  for (int c = 1; c <= SheetTiles; ++c) columnZ[c] = ColumnWave(c, t);
  glBegin(GL_QUADS);
  for (int r = 1; r <= SheetTiles; ++r) {
    const double rowZ = RowWave(r, t);
    const float y0 = float(TilePitch * r - TileHalf), y1 = float(TilePitch * r + TileHalf);
    const float rowTop = float(r) / SheetTiles, rowBottom = float(r - 1) / SheetTiles;
    for (int c = 1; c <= SheetTiles; ++c) {
      const float leftZ = float(columnZ[c] + rowZ), rightZ = float(rowZ);
      const float x0 = float(TilePitch * c - TileHalf), x1 = float(TilePitch * c + TileHalf);
      const float left = float(c - 1) / SheetTiles, right = float(c) / SheetTiles;
      glTexCoord2f(left, rowTop);
      glVertex3f(x0, y0, leftZ);
      glTexCoord2f(right, rowTop);
      glVertex3f(x1, y0, rightZ);
      glTexCoord2f(right, rowBottom);
      glVertex3f(x1, y1, rightZ);
      glTexCoord2f(left, rowBottom);
      glVertex3f(x0, y1, leftZ);
    }
  }
  glEnd();
  // Texturing stays on; the capture switches it off.

  CaptureAndRedraw(MainPipeline);
  const double g = PlatformTicks();
  DirectionalBlur(MainFX, BlurLayers, BlurSpread, BlurAlpha,
                  float(BlurReach * std::sin(g / 1000.0)), float(BlurReach * std::cos(g / 1000.0)));
  DrawCaption(Text5, 2.0, -1.2, 1.0);
}

void Scene7Update() {}
