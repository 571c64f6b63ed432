// scene_kit.cpp — start guard, Random, DrawCaption.
#include "scenes/scene_kit.h"

#include <GL/gl.h>

#include <random>

#include "engine/timeline/timeline.h"
#include "scenes/scene_table.h"

namespace {
// The one uniform generator of all scenes; never reseeded during a run.
constexpr uint32_t RandomSeed = 20261215;
std::mt19937 generator(RandomSeed);
}  // namespace

// Number must lie in 1 to SceneCount, since nothing checks it before it indexes the table.
// Scene8Start passes 8 and reads entry 7: the first call stores 80 and returns true, and the next
// finds 80 and returns false.
bool SceneStartGuard(int number) {
  const SceneInfo& scene = SceneTable[number - 1];
  Timeline* timeline = Timelines[1];
  if (timeline->CurrentScene == scene.code) return false;
  timeline->CurrentScene = scene.code;
  glClearColor(scene.clearRed, scene.clearGreen, scene.clearBlue, 1.0f);
  return true;
}

int32_t Random(int32_t n) {
  // 53 random bits make u uniform on [0, 1) in steps finer than any n the scenes use.
  double u = std::generate_canonical<double, 53>(generator);
  // The cast drops the fraction towards zero: with u = 0.999, n = 100 gives 99, n = -100 gives -99
  // and n = 0 gives 0.
  return int32_t(u * double(n));
}

void ResetRandom() { generator.seed(RandomSeed); }

void DrawCaption(const TextureObject* texture, double x, double y, double alpha) {
  // Only the projection is pushed and popped. The modelview is overwritten, so whatever is drawn
  // after a caption has to load its own.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-4, 4, -3, 3, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glTranslatef(float(x), float(y), -1.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture->glName);
  glColor4f(1.0f, 1.0f, 1.0f, float(alpha));
  glBegin(GL_QUADS);
  glTexCoord2f(1, 1);
  glVertex3f(2, -2, 0);
  glTexCoord2f(0, 1);
  glVertex3f(-3, -3, 0);
  glTexCoord2f(0, 0);
  glVertex3f(-3, 3, 0);
  glTexCoord2f(1, 0);
  glVertex3f(2, 2, 0);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

// Neighbouring windows can share a boundary without both showing: with 1000 to 2000 followed by
// 2000 to 3000, only the first holds at t = 2000.
void DrawCaptionSchedule(const CaptionWindow* windows, int count, int32_t t) {
  for (int i = 0; i < count; ++i)
    if (windows[i].from < t && t <= windows[i].to)
      DrawCaption(*windows[i].texture, windows[i].x, windows[i].y, 1.0);
}
