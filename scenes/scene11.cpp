// scene11.cpp — Spiked star and flare stream: six textured, outlined spikes tumbling in the
// middle of the screen, their waists and shoulders pulsing, and a stream of 400 spinning flare
// sprites running through them towards -x. When the hi-hats fill spectrum bin 213 the stream
// races at eight times its speed. A directional blur that wanders with the tick count drags
// the frame, and three series of caption plates follow the music.
//
// The stream and the pulse advance once per frame in the update, so their pace follows the
// frame rate, not the clock.
#include "scenes/scene11.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "engine/frame_state.h"
#include "engine/fx/camera.h"
#include "engine/fx/overlay.h"
#include "engine/fx/render_pipeline.h"
#include "platform/platform.h"
#include "scenes/production_objects.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"

double SpikePhaseA = 0.0, SpikePhaseB = 0.0;
double SpikeWaist = 0.0, SpikeShoulder = 0.0;
double SpikeHeights[4] = {};

namespace {
constexpr int FlareCount = 400;
// Flare slots beyond the position: 4 and 5 the sideways signs for y and z, 6 the speed per
// frame; 3, 7 and 8 stay 0.
constexpr int SignY = 4, SignZ = 5, Speed = 6;
// The stream runs from x = 20 to x = -20; between 0 and 13 the flares drift sideways.
constexpr double StreamStart = 20.0, StreamEnd = -20.0, DriftFrom = 0.0, DriftTo = 13.0;
// The hi-hat band: 213 * 44100 / 1024 Hz, about 9.2 kHz. At a magnitude of 0.013 or more the
// stream races.
constexpr int HatBin = 213;
constexpr double HatLoudness = 1.3;  // the bin's magnitude times 100
constexpr double RaceFactor = 8.0;

constexpr double PhaseSkipFrom = 320.0, PhaseSkipTo = 600.0, PhaseSkip = 620.0;
constexpr double PhaseStep = 2.0, PhaseTop = 1275.0, PhaseRestart = 1.0;
constexpr double ShoulderPhaseStart = 1000.0;

constexpr double FlareHalf = 0.3;
constexpr int32_t BlurLayers = 12;
constexpr float BlurSpread = 0.4f, BlurAlpha = 0.4f;

// -1 or 1: Random(2) - 1 gives -1 or 0, and 0 counts as 1.
float SideSign() {
  int32_t sign = Random(2) - 1;
  return sign == 0 ? 1.0f : float(sign);
}

void Vertex(float s, float t, double x, double y, double z) {
  glTexCoord2f(s, t);
  glVertex3f(float(x), float(y), float(z));
}

// One spike along +z: a frustum from the open square of half width 1 at the base height to the
// waist, another from the waist to the shoulder, both textured with a turning window of the
// people picture, and an untextured pyramid from the shoulder to the tip. Colour and polygon
// modes are the caller's.
void DrawSpike() {
  const int32_t t = DemoClock;
  const float c = float(CosDeg(t / 100.0)), s = float(SinDeg(t / 100.0));
  const double a = SpikeWaist, b = SpikeShoulder;
  const double h0 = SpikeHeights[0], h1 = SpikeHeights[1], h2 = SpikeHeights[2];
  const double h3 = SpikeHeights[3];

  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, PeopleTexture->glName);
  glBegin(GL_QUADS);
  Vertex(s, c, 1, 1, h0);
  Vertex(s, s, a, a, h1);
  Vertex(c, s, a, -a, h1);
  Vertex(c, c, 1, -1, h0);

  Vertex(c, s, -a, a, h1);
  Vertex(s, s, -1, 1, h0);
  Vertex(s, c, -1, -1, h0);
  Vertex(c, c, -a, -a, h1);

  Vertex(s, c, a, a, h1);
  Vertex(s, s, 1, 1, h0);
  Vertex(c, s, -1, 1, h0);
  Vertex(c, c, -a, a, h1);

  Vertex(c, c, 1, -1, h0);
  Vertex(c, s, a, -a, h1);
  Vertex(s, s, -a, -a, h1);
  Vertex(s, c, -1, -1, h0);

  Vertex(c, c, -b, b, h2);
  Vertex(s, s, b, b, h2);
  Vertex(s, c, a, a, h1);
  Vertex(c, s, -a, a, h1);

  Vertex(s, c, b, -b, h2);
  Vertex(s, c, -b, -b, h2);
  Vertex(c, s, -a, -a, h1);
  Vertex(c, s, a, -a, h1);

  Vertex(c, s, a, a, h1);
  Vertex(s, c, b, b, h2);
  Vertex(s, c, b, -b, h2);
  Vertex(c, s, a, -a, h1);

  Vertex(s, c, -b, b, h2);
  Vertex(s, c, -a, a, h1);
  Vertex(c, s, -a, -a, h1);
  Vertex(c, s, -b, -b, h2);
  glEnd();

  glDisable(GL_TEXTURE_2D);
  glBegin(GL_TRIANGLES);
  glVertex3f(float(-b), float(b), float(h2));
  glVertex3f(0, 0, float(h3));
  glVertex3f(float(b), float(b), float(h2));
  glVertex3f(float(b), float(-b), float(h2));
  glVertex3f(0, 0, float(h3));
  glVertex3f(float(-b), float(-b), float(h2));
  glVertex3f(float(b), float(b), float(h2));
  glVertex3f(0, 0, float(h3));
  glVertex3f(float(b), float(-b), float(h2));
  glVertex3f(float(-b), float(-b), float(h2));
  glVertex3f(0, 0, float(h3));
  glVertex3f(float(-b), float(b), float(h2));
  glEnd();
}

// The spike filled in front with white outlines behind, then outlined all round on top.
void DrawSpikePair() {
  glColor4f(1, 1, 1, 1);
  glPolygonMode(GL_FRONT, GL_FILL);
  glPolygonMode(GL_BACK, GL_LINE);
  DrawSpike();
  glColor4f(1, 1, 1, 1);
  glPolygonMode(GL_FRONT, GL_LINE);
  glPolygonMode(GL_BACK, GL_LINE);
  DrawSpike();
}

// Six spikes: four round the x axis, then one each way along the turned y axis.
void DrawStar() {
  for (int i = 0; i < 4; ++i) {
    DrawSpikePair();
    glRotatef(90, 1, 0, 0);
  }
  glRotatef(90, 0, 1, 0);
  DrawSpikePair();
  glRotatef(180, 0, 1, 0);
  DrawSpikePair();
}

// Each sprite turns with the whole stream and then again on its own, so it keeps facing
// nearly the viewer while it spins.
void DrawFlares(int32_t t) {
  const float turn = float(t / 100.0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, FlareTexture->glName);
  glColor4f(1, 1, 1, 1);
  glPolygonMode(GL_FRONT, GL_FILL);
  glPolygonMode(GL_BACK, GL_FILL);
  for (int i = 1; i <= FlareCount; ++i) {
    const ParticleRecord& flare = Particles400->records[i];
    glLoadIdentity();
    glTranslatef(0, 0, -25);
    glRotatef(turn, 1, 0, 0);
    glRotatef(turn, 0, 1, 0);
    glTranslatef(flare.slots[0], flare.slots[1], flare.slots[2]);
    glRotatef(turn, 0, 1, 0);
    glRotatef(turn, 1, 0, 0);
    glBegin(GL_QUADS);
    Vertex(1, 1, -FlareHalf, -FlareHalf, 0);
    Vertex(0, 1, FlareHalf, -FlareHalf, 0);
    Vertex(0, 0, FlareHalf, FlareHalf, 0);
    Vertex(1, 0, -FlareHalf, FlareHalf, 0);
    glEnd();
  }
}

const CaptionWindow Captions[] = {
    {&Text7[1], -1.0, 0.1, 68000, 68542}, {&Text7[2], -1.0, 0.1, 68542, 69478},
    {&Text7[3], -1.0, 0.1, 69478, 70423}, {&Text7[4], -1.0, 0.1, 70423, 71395},
    {&Text7[5], -1.0, 0.1, 71395, 73250}, {&Text8[1], 1.0, -0.2, 75637, 77505},
    {&Text8[2], 1.0, -0.2, 77505, 79403}, {&Text8[3], 1.0, -0.2, 79403, 81301},
    {&Text8[4], 1.0, -0.2, 81301, 82235}, {&Text8[5], 1.0, -0.2, 82235, 83184},
    {&Text9[1], 1.0, -0.2, 85076, 86023}, {&Text9[2], 1.0, -0.2, 86023, 86496},
    {&Text9[3], 1.0, -0.2, 86496, 86963}, {&Text9[4], 1.0, -0.2, 86963, 89810},
    {&Text9[5], 1.0, -0.2, 89810, 92644},
};
}  // namespace

double StepSpikePhase(double phase, bool wraps) {
  // The restart takes the place of the frame's step, so 1.0 is itself one frame of the cycle:
  // 1, 3, ..., 321, 943, ..., 1275 is 328 frames.
  if (wraps && phase >= PhaseTop) return PhaseRestart;
  if (phase > PhaseSkipFrom && phase < PhaseSkipTo) phase += PhaseSkip;
  if (phase < PhaseTop) phase += PhaseStep;
  return phase;
}

void RespawnFlare(ParticleRecord& flare, bool initial) {
  flare.slots[0] = initial ? float((Random(400) - 200) / 10.0 + 40.0) : float(StreamStart);
  flare.slots[1] = float((Random(100) - 50) / 50.0);
  flare.slots[2] = float((Random(100) - 50) / 20.0);
  flare.slots[3] = 0.0f;
  flare.slots[SignY] = SideSign();
  flare.slots[SignZ] = SideSign();
  flare.slots[Speed] = float(Random(10) / 40.0 + 0.1);
  flare.slots[7] = 0.0f;
  flare.slots[8] = 0.0f;
}

void Scene11Start() {
  if (!SceneStartGuard(11)) return;
  const int32_t t = DemoClock;
  // The waist's phase starts from 0 on every entry, so its pulse never depends on what ran
  // before.
  SpikePhaseA = 0.0;
  SpikePhaseB = ShoulderPhaseStart;
  SpikeHeights[0] = 1.0;
  SpikeHeights[1] = 2.0;
  SpikeHeights[2] = 4.5;
  SpikeHeights[3] = 5.5;
  SpikeWaist = SinDeg(t / 100.0) / 2.0 + 0.5;
  SpikeShoulder = SinDeg(t / 100.0) / 4.0 + 0.5;
  for (int i = 1; i <= FlareCount; ++i) RespawnFlare(Particles400->records[i], true);
}

void Scene11Render() {
  const int32_t t = DemoClock;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_BLEND);
  glLoadIdentity();
  glTranslatef(0, 0, -20);
  glRotatef(float(2.0 * t / 100.0), 1, 0, 0);
  glRotatef(float(2.0 * t / 100.0), 0, 1, 0);
  DrawStar();
  DrawFlares(t);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);

  CaptureAndRedraw(MainPipeline);
  const double g = PlatformTicks();
  DirectionalBlur(MainFX, BlurLayers, BlurSpread, BlurAlpha, float(10.0 * std::sin(g / 1000.0)),
                  float(20.0 * std::cos(g / 1000.0)));
  DrawCaptionSchedule(Captions, t);
}

void Scene11Update() {
  const bool racing = !(double(Spectrum[HatBin]) * 100.0 < HatLoudness);
  for (int i = 1; i <= FlareCount; ++i) {
    ParticleRecord& flare = Particles400->records[i];
    double speed = flare.slots[Speed];
    flare.slots[0] = float(flare.slots[0] - (racing ? RaceFactor * speed : speed));
    double x = flare.slots[0];
    if (x > DriftFrom && x <= DriftTo) {
      // The drift swings with the distance travelled: 20 degrees of sine per unit of x.
      double drift = SinDeg(std::trunc(20.0 * std::fabs(x)));
      flare.slots[1] = float(flare.slots[1] + drift * flare.slots[SignY] / 6.0);
      flare.slots[2] = float(flare.slots[2] + drift * flare.slots[SignZ] / 6.0);
    }
    if (x < StreamEnd) RespawnFlare(flare, false);
  }
  SpikeWaist = SinDeg(SpikePhaseA) / 2.0 + 0.5;
  SpikePhaseA = StepSpikePhase(SpikePhaseA, false);
  SpikeShoulder = SinDeg(SpikePhaseB) / 4.0 + 0.5;
  SpikePhaseB = StepSpikePhase(SpikePhaseB, true);
}
