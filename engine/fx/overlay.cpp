// overlay.cpp — ZoomBlur, RotoZoomBlur and DirectionalBlur.
#include "engine/fx/overlay.h"

#include <GL/gl.h>

#include <cassert>
#include <cmath>
#include <vector>

#include "engine/fatal_error.h"
#include "engine/fx/overlay_cpu.h"
#include "engine/picture_size.h"
#include "engine/window.h"

OverlayFX* MainFX = nullptr;

namespace {
// Counts, alphas, insets and offsets are worked in extended precision; GL gets single floats.
using Real = long double;

// The far plane differs from the capture's (1); the layers lie at z = 0, inside both.
constexpr double OverlayFar = 1.1;

struct Corners {
  float x[4], y[4];
};

void BeginBlur() {
  assert(CaptureTarget && "blur before InitRenderPipeline");
  glPushAttrib(GL_ENABLE_BIT);
  glPushMatrix();
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, WindowWidth, WindowHeight, 0, -1, OverlayFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, CaptureTarget->glName);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
}

void EndBlur() {
  glPopMatrix();
  glPopAttrib();
}

// The alpha of every layer falls by the same step, so the last one is drawn at alpha / layers.
Real AlphaStep(float alpha, int32_t layers) { return layers > 0 ? Real(alpha) / layers : 0; }

// How far layer i's texture window is shrunk on every side, in texture units.
Real LayerInset(float spread, int32_t layer) {
  return Real(spread) * layer / 100 * CaptureInsetScale();
}

// One layer: the capture's window shrunk by d on every side, its corners top-left,
// bottom-left, bottom-right, top-right paired with the given vertices.
void DrawLayer(Real d, Real alpha, const Corners& at) {
  const Real u = CaptureU(), v = CaptureV();
  const float s[4] = {float(d), float(d), float(u - d), float(u - d)};
  const float t[4] = {float(v - d), float(d), float(d), float(v - d)};
  glColor4f(1, 1, 1, float(alpha));
  glBegin(GL_QUADS);
  for (int k = 0; k < 4; ++k) {
    glTexCoord2f(s[k], t[k]);
    glVertex2f(at.x[k], at.y[k]);
  }
  glEnd();
}

// The same layer for the CPU path: corners as GL would place them, texture window, alpha.
ComposeLayer CpuLayer(Real d, Real alpha, const double (&x)[4], const double (&y)[4]) {
  const Real u = CaptureU(), v = CaptureV();
  ComposeLayer layer = {};
  for (int k = 0; k < 4; ++k) {
    layer.x[k] = x[k];
    layer.y[k] = y[k];
  }
  layer.s0 = float(d);
  layer.s1 = float(u - d);
  layer.t0 = float(d);
  layer.t1 = float(v - d);
  layer.alpha = float(alpha);
  return layer;
}
}  // namespace

void InitOverlayFX() {
  if (!PipelineReady)
    FatalError("vlmOverlayFX", "Rendering Pipeline was not set when FX were initialized");
  MainFX = new OverlayFX{};
}

void DoneOverlayFX() {
  delete MainFX;
  MainFX = nullptr;
}

void ZoomBlur(OverlayFX*, int32_t layers, float spread, float alpha) {
  if (CpuCapturePending()) {
    const double w = WindowWidth, h = WindowHeight;
    std::vector<ComposeLayer> cpu;
    const Real step = AlphaStep(alpha, layers);
    Real a = alpha;
    for (int32_t i = 1; i <= layers; ++i, a -= step)
      cpu.push_back(CpuLayer(LayerInset(spread, i), a, {0, 0, w, w}, {0, h, h, 0}));
    CpuDrawOverlay(cpu.data(), int32_t(cpu.size()), OverlayFar);
    return;
  }
  BeginBlur();
  const float w = float(WindowWidth), h = float(WindowHeight);
  const Corners window = {{0, 0, w, w}, {0, h, h, 0}};
  const Real step = AlphaStep(alpha, layers);
  Real a = alpha;
  for (int32_t i = 1; i <= layers; ++i) {
    DrawLayer(LayerInset(spread, i), a, window);
    a -= step;
  }
  EndBlur();
}

void RotoZoomBlur(OverlayFX*, int32_t layers, float spread, float angleStep, float alpha) {
  // Integer halves: on an odd-sized window the layers are one pixel short of it.
  const int32_t hx = WindowWidth / 2, hy = WindowHeight / 2;
  const float fx = float(hx), fy = float(hy);
  if (CpuCapturePending()) {
    std::vector<ComposeLayer> cpu;
    const Real step = AlphaStep(alpha, layers);
    Real a = alpha, angle = 0;
    double turn = 0;  // degrees, summed as GL sums the single-float turns in its matrix
    for (int32_t i = 1; i <= layers; ++i, a -= step, angle += angleStep) {
      turn += double(float(angle));
      const double c = std::cos(turn * M_PI / 180), s = std::sin(turn * M_PI / 180);
      const double cx[4] = {-fx, -fx, fx, fx}, cy[4] = {-fy, fy, fy, -fy};
      double x[4], y[4];
      for (int k = 0; k < 4; ++k) {
        x[k] = fx + c * cx[k] - s * cy[k];
        y[k] = fy + s * cx[k] + c * cy[k];
      }
      cpu.push_back(CpuLayer(LayerInset(spread, i), a, x, y));
    }
    CpuDrawOverlay(cpu.data(), int32_t(cpu.size()), OverlayFar);
    return;
  }
  BeginBlur();
  const Corners centred = {{-fx, -fx, fx, fx}, {-fy, fy, fy, -fy}};
  glTranslatef(fx, fy, 0);
  const Real step = AlphaStep(alpha, layers);
  Real a = alpha;
  Real angle = 0;
  for (int32_t i = 1; i <= layers; ++i) {
    // Never reset between layers, so layer i ends up turned by the sum of the angles so far.
    glRotatef(float(angle), 0, 0, 1);
    DrawLayer(LayerInset(spread, i), a, centred);
    a -= step;
    angle += angleStep;
  }
  EndBlur();
}

void DirectionalBlur(OverlayFX*, int32_t layers, float spread, float alpha, float dx,
                     float dy) {
  const Real w = WindowWidth, h = WindowHeight;
  // The shift is in pixels of the 640 x 480 look: k times as many in a larger picture.
  const Real k = PictureScale();
  const Real sx = layers > 0 ? Real(dx) * k / layers : 0;
  const Real sy = layers > 0 ? Real(dy) * k / layers : 0;
  const Real step = AlphaStep(alpha, layers);
  Real a = alpha;
  Real ox = sx, oy = sy;
  if (CpuCapturePending()) {
    std::vector<ComposeLayer> cpu;
    for (int32_t i = 1; i <= layers; ++i, a -= step, ox += sx, oy += sy) {
      const double x0 = float(ox), x1 = float(w + ox), y0 = float(oy), y1 = float(h + oy);
      cpu.push_back(CpuLayer(LayerInset(spread, i), a, {x0, x0, x1, x1}, {y0, y1, y1, y0}));
    }
    CpuDrawOverlay(cpu.data(), int32_t(cpu.size()), OverlayFar);
    return;
  }
  BeginBlur();
  for (int32_t i = 1; i <= layers; ++i) {
    const float x0 = float(ox), x1 = float(w + ox), y0 = float(oy), y1 = float(h + oy);
    DrawLayer(LayerInset(spread, i), a, {{x0, x0, x1, x1}, {y0, y1, y1, y0}});
    a -= step;
    ox += sx;
    oy += sy;
  }
  EndBlur();
}
