// scene6.cpp — Wire petals and flare swarm, the one scene on black: a knot of triangles whose
// corners circle at speeds growing with their index, traced in white and then filled with the
// people picture, spins at the centre; 400 star-shaped flares swing on slow straight paths
// around and through it; a zoom blur smears the frame and the poem runs on the right.
//
// The flares live in Particles400 (Scene 11 lays the same records out again for its stream):
// slots 0-2 the current position, 3-5 the rest position, 6-8 the swing amplitude per axis,
// 13 a time offset in ms. The update moves them after each frame is shown, so a frame draws
// the positions of the previous frame's clock; the first frame draws the set-up's.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "engine/fx/camera.h"
#include "engine/fx/overlay.h"
#include "engine/fx/particles.h"
#include "engine/fx/render_pipeline.h"
#include "engine/frame_state.h"
#include "scenes/production_objects.h"
#include "scenes/scene6.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"

namespace {
constexpr int FlareCount = 400;
constexpr int Rest = 3, Amplitude = 6, Offset = 13;
// Rest positions are whole hundredths in [-4, 3.99], amplitudes in [-2, 1.99], offsets
// whole milliseconds 0..2999.
constexpr int32_t RestSteps = 800, AmplitudeSteps = 400, OffsetRange = 3000;
constexpr double RestShift = 4.0, AmplitudeShift = 2.0;
constexpr float FlareHalf = 0.03f;

constexpr int OutlinePetals = 12, FilledPetals = 16;  // petals j = 1..n
constexpr int32_t BlurLayers = 16;

// All three axes share one sine, so a flare moves back and forth along a straight segment
// through its rest position. The offset and the clock are added as whole milliseconds.
void SwingFlare(ParticleRecord& flare, int32_t t) {
  int32_t phase = flare.slots[Offset].AsInt() + t;
  double w = std::sin(phase / 1000.0);
  for (int axis = 0; axis < 3; ++axis)
    flare.slots[axis] =
        float(double(flare.slots[Rest + axis]) + w * double(flare.slots[Amplitude + axis]));
}

struct Petal {
  float p1[3], p2[3], p3[3];
};

// Petal j: each corner circles in its own plane at a rate proportional to j.
Petal MakePetal(int j, int32_t t) {
  double spin = 2.0 * j * double(t);
  return {{0.0f, float(SinDeg(2.0 * j)), float(CosDeg(spin / 1000.0))},
          {float(SinDeg(spin / 1000.0)), 0.0f, float(CosDeg(2.0 * j))},
          {float(SinDeg(spin / 400.0)), float(CosDeg(2.0 * j)), 0.0f}};
}

// One flare sprite: three crossed squares about the current origin, each showing the whole
// flare picture.
void EmitFlareSprite() {
  const float h = FlareHalf;
  const float corners[3][4][3] = {
      {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}},  // x-y plane
      {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}},  // x-z plane
      {{0, -h, -h}, {0, h, -h}, {0, h, h}, {0, -h, h}},  // y-z plane
  };
  const float texture[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  glBegin(GL_QUADS);
  for (const auto& square : corners)
    for (int corner = 0; corner < 4; ++corner) {
      glTexCoord2fv(texture[corner]);
      glVertex3fv(square[corner]);
    }
  glEnd();
}

const CaptionWindow Scene6Captions[] = {
    {&Text2[1], 1.5, -0.2, 29808, 30764}, {&Text2[2], 1.5, -0.2, 30764, 31682},
    {&Text2[3], 1.5, -0.2, 31682, 33594}, {&Text2[4], 1.5, -0.2, 33594, 34537},
    {&Text2[5], 1.5, -0.2, 34537, 35468}, {&Text2[6], 1.5, -0.2, 35468, 37836},
};
}  // namespace

int32_t Scene6OutlineIssues = 1, Scene6FilledIssues = 1;

void Scene6Start() {
  if (!SceneStartGuard(6)) return;
  const int32_t t = DemoClock;
  // Draws in this order per flare: rest x, y, z, amplitude x, y, z, offset.
  for (int i = 1; i <= FlareCount; ++i) {
    ParticleRecord& flare = Particles400->records[i];
    for (int axis = 0; axis < 3; ++axis)
      flare.slots[Rest + axis] = float(Random(RestSteps) / 100.0 - RestShift);
    for (int axis = 0; axis < 3; ++axis)
      flare.slots[Amplitude + axis] = float(Random(AmplitudeSteps) / 100.0 - AmplitudeShift);
    flare.slots[Offset].SetInt(Random(OffsetRange));
    SwingFlare(flare, t);
  }
}

void Scene6Render() {
  const int32_t t = DemoClock;
  glLoadIdentity();
  SetCamera(MainCamera, 0.0f, 0.0f, float(-3.0 * SinDeg(t / 20.0)), 0.1f, 0.2f, 0.0f, 0.0f,
            1.0f, 0.0f);
  ApplyCamera(MainCamera);
  glRotatef(float(80.0 * SinDeg(t / 10.0)), 0.0f, 0.5f, 1.0f);

  // Blending is off for the petals, so the filled pass is opaque whatever its alpha, and the
  // repeats of each triangle change nothing on screen.
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_TRIANGLES);
  for (int j = 1; j <= OutlinePetals; ++j) {
    Petal petal = MakePetal(j, t);
    for (int run = 0; run < Scene6OutlineIssues; ++run) {
      glVertex3fv(petal.p1);
      glVertex3fv(petal.p2);
      glVertex3fv(petal.p3);
    }
  }
  glEnd();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  float q = float(SinDeg(t / 10.0));
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, PeopleTexture->glName);
  glColor4f(1.0f, 1.0f, 1.0f, 0.1f);
  glBegin(GL_TRIANGLES);
  for (int j = 1; j <= FilledPetals; ++j) {
    Petal petal = MakePetal(j, t);
    for (int run = 0; run < Scene6FilledIssues; ++run) {
      glTexCoord2f(q, 0.0f);
      glVertex3fv(petal.p1);
      glTexCoord2f(0.0f, 0.0f);
      glVertex3fv(petal.p2);
      glTexCoord2f(0.0f, q);
      glVertex3fv(petal.p3);
    }
  }
  glEnd();

  // The flares add light on top; the depth test stays on, so petals in front hide them.
  // Each flare starts from the identity modelview: it keeps the camera's view (which lives in
  // the projection) but not the petals' rotation.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, FlareBigTexture->glName);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  for (int i = 1; i <= FlareCount; ++i) {
    const ParticleRecord& flare = Particles400->records[i];
    glLoadIdentity();
    glTranslatef(flare.slots[0], flare.slots[1], flare.slots[2]);
    EmitFlareSprite();
  }
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);

  CaptureAndRedraw(MainPipeline);
  double s = std::fabs(std::sin(t / 1000.0) / 3.0) + 0.1;
  ZoomBlur(MainFX, BlurLayers, float(s), float(s));
  DrawCaptionSchedule(Scene6Captions, t);
}

void Scene6Update() {
  const int32_t t = DemoClock;
  for (int i = 1; i <= FlareCount; ++i) SwingFlare(Particles400->records[i], t);
}
