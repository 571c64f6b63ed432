// scene4.cpp — Triangle fans and portrait: translucent spikes from short bases at the centre
// out to 100 random tips, appearing group by group on the bars of the intro and turning slowly
// about the horizontal axis; from 7.6 s the people picture floats in front, then the title and
// credit captions. No camera and no overlay: depth testing is off, so everything blends in
// drawing order.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "engine/fx/camera.h"
#include "engine/frame_state.h"
#include "scenes/production_objects.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"

namespace {
constexpr int TipCount = 100;
constexpr int32_t TipAngleRange = 360;  // random whole numbers 0..359, used as radians
constexpr double TipReach = 2.0;
constexpr int32_t PortraitFrom = 7597;  // the portrait shows while t > PortraitFrom

// One group of spikes: shown while t > from, tips first..last (records of Particles150),
// all sharing one base edge.
struct SpikeGroup {
  int32_t from;
  float r, g, b, a;
  int first, last;
  float base1[3], base2[3];
};

// In drawing order, which is not the order in which the groups appear. Tip 35 belongs to the
// first and the third group and is drawn twice once both show.
const SpikeGroup SpikeGroups[] = {
    {5709, 0.1f, 0.0f, 0.0f, 0.8f, 1, 35, {-0.1f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}},
    {7129, 1.0f, 1.0f, 1.0f, 0.8f, 50, 70, {0.0f, -0.1f, 0.0f}, {0.0f, 0.1f, 0.0f}},
    {3822, 0.2f, 0.0f, 0.0f, 0.6f, 35, 49, {0.0f, -0.1f, 0.0f}, {0.0f, 0.1f, 0.0f}},
    {1935, 0.2f, 0.0f, 0.0f, 0.2f, 71, 100, {-0.05f, 0.0f, 0.0f}, {0.05f, 0.0f, 0.0f}},
};

// Titles on the left, then credits on the right; the last credit moves to the centre.
const CaptionWindow Scene4Captions[] = {
    {&Text1[1], -1.0, 0.0, 14700, 15637}, {&Text1[2], -1.0, 0.0, 15637, 16568},
    {&Text1[3], -1.0, 0.0, 16568, 17531}, {&Text1[4], -1.0, 0.0, 17531, 18494},
    {&Text1[5], -1.0, 0.0, 18494, 21295}, {&Text3[1], 1.0, 0.0, 22250, 23205},
    {&Text3[2], 1.0, 0.0, 23205, 24137},  {&Text3[3], 1.0, 0.0, 24137, 25092},
    {&Text3[4], 1.0, 0.0, 25092, 26023},  {&Text3[5], 1.0, 0.0, 26023, 27670},
    {&Text3[5], 0.0, 0.0, 27670, 27895},
};

void DrawSpikes(const SpikeGroup& group) {
  glColor4f(group.r, group.g, group.b, group.a);
  for (int i = group.first; i <= group.last; ++i) {
    const ParticleRecord& tip = Particles150->records[i];
    glBegin(GL_TRIANGLES);
    glVertex3fv(group.base1);
    glVertex3fv(group.base2);
    glVertex3f(tip.slots[0], tip.slots[1], tip.slots[2]);
    glEnd();
  }
}

// The portrait bobs towards the viewer and rocks, both on a 18-second-per-turn sine; it turns
// blending off behind it, which is the only place this scene does so.
void DrawPortrait(int32_t t) {
  double swing = std::sin(DegToRad(t / 50.0));
  glLoadIdentity();
  glTranslatef(0.0f, -0.07f, float(swing / 10.0 - 1.0));
  glRotatef(float(20.0 * swing), 1.0f, 0.6f, 0.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, PeopleTexture->glName);
  glColor4f(0.8f, 0.8f, 0.8f, 1.0f);
  glBegin(GL_QUADS);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glTexCoord2f(0, 1);
  glVertex3f(-0.35f, -0.4f, 0.0f);
  glTexCoord2f(1, 1);
  glVertex3f(0.35f, -0.4f, 0.0f);
  glTexCoord2f(1, 0);
  glVertex3f(0.35f, 0.3f, 0.0f);
  glTexCoord2f(0, 0);
  glVertex3f(-0.35f, 0.3f, 0.0f);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}
}  // namespace

void Scene4Start() {
  if (!SceneStartGuard(4)) return;
  // Three separate draws per tip, in the order x, y, z. The whole numbers go into sin and cos
  // as radians, which scatters the tips over the box of side 4 rather than a sphere.
  for (int i = 1; i <= TipCount; ++i) {
    ParticleRecord& tip = Particles150->records[i];
    tip.slots[0] = float(TipReach * std::sin(double(Random(TipAngleRange))));
    tip.slots[1] = float(TipReach * std::cos(double(Random(TipAngleRange))));
    tip.slots[2] = float(TipReach * std::cos(double(Random(TipAngleRange))));
  }
}

void Scene4Render() {
  int32_t t = DemoClock;
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -2.3f);
  glRotatef(float(t / 100.0), 1.0f, 0.0f, 0.0f);
  for (const SpikeGroup& group : SpikeGroups)
    if (t > group.from) DrawSpikes(group);
  if (t > PortraitFrom) DrawPortrait(t);
  DrawCaptionSchedule(Scene4Captions, t);
}

void Scene4Update() {}
