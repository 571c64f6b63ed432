// loading_screen.cpp — the loading picture and its progress bar.
//
// The picture is a 2 × 2 quad four units in front of a fixed 4:3 perspective, so it covers the
// same share of the screen at every resolution the dialog offers. The bar is 0.1 nearer than the
// picture, which keeps it in front without the depth test and makes it look a few pixels wider.
#include "shell/loading_screen.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/window.h"
#include "image/texture.h"
#include "shell/picture_queue.h"
#include "shell/settings.h"

TextureObject* LoadingTexture = nullptr;

const char* const LoadingPictureFile = "data/loading.hwl";

namespace {
// Fixed whatever the resolution: all three sizes of the dialog are 4:3.
constexpr double LoadingAspect = 4.0 / 3.0;
constexpr double FieldOfViewY = 45.0, NearPlane = 0.1, FarPlane = 100.0;
constexpr GLfloat PictureDistance = -4.0f, PictureLift = -0.3f;
constexpr GLfloat BarBottom = -0.5f, BarTop = -0.4f, BarDepth = 0.1f;
constexpr GLclampf BackgroundRed = 0.3f;
constexpr uint8_t OpaqueAlpha = 255;
}  // namespace

void InitLoadingScreen() {
  // The only viewport of the run: playback keeps it.
  glViewport(0, 0, WindowWidth, WindowHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(FieldOfViewY, LoadingAspect, NearPlane, FarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(BackgroundRed, 0.0f, 0.0f, 1.0f);
  glShadeModel(GL_SMOOTH);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glColor4f(1, 1, 1, 1);

  // Black in the picture is see-through, white opaque: its alpha is its own blue. Uploaded
  // once, with its alpha.
  LoadingTexture = LoadQueuedPicture(LoadingPictureFile, 4, false);
  SetAlpha(LoadingTexture->image, OpaqueAlpha);
  CopyAlpha(LoadingTexture->image, LoadingTexture->image);
  UploadTexture(LoadingTexture);
}

void (*ProgressShownHook)(double) = nullptr;

void ShowProgress(double fraction) {
  if (ProgressShownHook) ProgressShownHook(fraction);
  GLfloat right = GLfloat(fraction * 2 - 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glTranslatef(0, PictureLift, PictureDistance);

  glColor4f(1, 1, 1, 1);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, LoadingTexture ? LoadingTexture->glName : 0);
  // The picture's first row is at the top.
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glTexCoord2f(0, 1);
  glVertex3f(-1, -1, 0);
  glTexCoord2f(1, 1);
  glVertex3f(1, -1, 0);
  glTexCoord2f(1, 0);
  glVertex3f(1, 1, 0);
  glTexCoord2f(0, 0);
  glVertex3f(-1, 1, 0);
  glEnd();

  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glVertex3f(-1, BarBottom, BarDepth);
  glVertex3f(right, BarBottom, BarDepth);
  glVertex3f(right, BarTop, BarDepth);
  glVertex3f(-1, BarTop, BarDepth);
  glEnd();

  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  SwapGLWindow();
}

void FreeLoadingScreen() {
  FreeTexture(LoadingTexture);
  LoadingTexture = nullptr;
}
