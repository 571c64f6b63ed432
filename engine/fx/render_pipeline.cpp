// render_pipeline.cpp — the capture texture and CaptureAndRedraw.
#include "engine/fx/render_pipeline.h"

#include <GL/gl.h>

#include <algorithm>
#include <cassert>

#include "engine/fx/overlay_cpu.h"
#include "engine/fx/overlay_path.h"
#include "engine/picture_size.h"
#include "engine/window.h"

namespace {
constexpr GLenum BgraFormat = 0x80E1;
}  // namespace

bool PipelineReady = false;
int32_t CaptureSize = 0;
RenderTarget* CaptureTarget = nullptr;
RenderPipeline* MainPipeline = nullptr;

namespace {
// GL 1.2 names, missing from the GL 1.1 header some systems ship.
constexpr GLenum AliasedPointSizeRange = 0x846D, AliasedLineWidthRange = 0x846E;

// Outlines and points round(k) wide, so a larger picture's lines cover what 1-pixel lines cover
// at 640 x 480; within what the driver draws. At k = 1 GL's own 1 stays untouched.
void SetPictureLineWidths() {
  if (PictureScale() == 1) return;
  const float width = float(PictureLineWidth(PictureScale()));
  GLfloat lines[2] = {1, 1}, points[2] = {1, 1};
  glGetFloatv(AliasedLineWidthRange, lines);
  glGetFloatv(AliasedPointSizeRange, points);
  glLineWidth(std::clamp(width, lines[0], lines[1]));
  glPointSize(std::clamp(width, points[0], points[1]));
}
}  // namespace

void InitRenderPipeline(int32_t size) {
  MainPipeline = new RenderPipeline{};
  PipelineReady = true;
  CaptureSize = size;
  CaptureTarget = CreateRenderTarget(size, size, 4, GL_RGBA, false);
  // Given again as unsized RGBA from data in the frame buffer's own byte order, the driver
  // stores it in that order: every BGRA upload of the CPU path is then a plain copy, where a
  // texture stored RGBA has each of its bytes swizzled on the way in. The same zeroed bytes.
  glBindTexture(GL_TEXTURE_2D, CaptureTarget->glName);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, BgraFormat, GL_UNSIGNED_BYTE,
               CaptureTarget->buffer);
  glBindTexture(GL_TEXTURE_2D, 0);
  ChooseOverlayPath();
  if (OverlayOnCpu) InitCpuOverlay();
  SetPictureLineWidths();
}

void DoneRenderPipeline() {
  PipelineReady = false;
  DoneCpuOverlay();
  FreeRenderTarget(CaptureTarget);
  CaptureTarget = nullptr;
  delete MainPipeline;
  MainPipeline = nullptr;
}

long double CaptureInsetScale() {
  return (long double)PlainCaptureSide * PictureScale() / CaptureSize;
}

float CaptureU() { return float((long double)WindowWidth / CaptureSize); }
float CaptureV() { return float((long double)WindowHeight / CaptureSize); }

// The pipeline argument carries nothing; the scenes pass MainPipeline for symmetry with the
// overlays.
void CaptureAndRedraw(RenderPipeline*) {
  assert(CaptureTarget && "CaptureAndRedraw before InitRenderPipeline");
  glEnable(GL_TEXTURE_2D);
  const bool onCpu = OverlayOnCpu && CpuCaptureFrame();
  if (!onCpu) {
    glBindTexture(GL_TEXTURE_2D, CaptureTarget->glName);
    // A window smaller than S leaves part of the copied block outside the frame buffer; only
    // the u x v corner that the window filled is ever drawn.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, CaptureSize, CaptureSize, 0);
  }
  // Clearing the colours and drawing them back from the copy changes no pixel when the redraw
  // is a plain copy; on a software rasteriser it costs a full-window textured fill, so the CPU
  // path keeps the colours and redraws only the depth.
  const bool inPlace = onCpu && CpuRedrawIsACopy();
  glClear(inPlace ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, WindowWidth, WindowHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glColor4f(1, 1, 1, 1);
  if (inPlace)
    CpuRedrawDepth();
  else
    DrawCaptureQuad(CaptureTarget->glName);
  glDisable(GL_TEXTURE_2D);
}

void DrawCaptureQuad(uint32_t texture) {
  const float w = float(WindowWidth), h = float(WindowHeight);
  const float u = CaptureU(), v = CaptureV();
  // Texture row v is the window's top row, and y runs downwards, so it lands on y = 0.
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  glTexCoord2f(0, v);
  glVertex2f(0, 0);
  glTexCoord2f(0, 0);
  glVertex2f(0, h);
  glTexCoord2f(u, 0);
  glVertex2f(w, h);
  glTexCoord2f(u, v);
  glVertex2f(w, 0);
  glEnd();
}
