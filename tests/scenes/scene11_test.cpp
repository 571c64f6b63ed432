// Scene 11 in the test process: the pulse of the star, the flare stream's rules and the
// spectrum's say in its speed, the spike's shape as handed to OpenGL, and the caption windows.
#include "scenes/scene11.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/frame_state.h"
#include "engine/fx/camera.h"
#include "engine/fx/particles.h"
#include "engine/timeline/timeline.h"
#include "scenes/production_objects.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"
#include "tests/scenes/gl_call_log.h"
#include "tests/scenes/scene9_11_fixture.h"

namespace {
constexpr int32_t SceneStart = 67127;

struct StarScene : SceneStage {
  void SetUp() override {
    SceneStage::SetUp();
    if (HasFatalFailure()) return;  // no window: nothing for the scene to set up in
    DemoClock = SceneStart;
    Scene11Start();
  }
  // Every flare far up the stream, where it neither drifts nor respawns this frame.
  static void ParkFlares() {
    // Flares occupy records 1 to 400. Slot 0 is the position along the stream and slot 6 the step
    // per frame, so one update leads to 49.75, or to 48 at eightfold speed: far above both the
    // drift range and the respawn limit.
    for (int i = 1; i <= 400; ++i) {
      Particles400->records[i].slots[0] = 50.0f;
      Particles400->records[i].slots[6] = 0.25f;
    }
  }
};

float Slot(int flare, int slot) { return Particles400->records[flare].slots[slot]; }
}  // namespace

TEST_F(StarScene, ShoulderPhaseClimbsFrom1000AndThenRepeatsEvery328Frames) {
  std::vector<double> phases;
  for (int frame = 0; frame < 1000; ++frame) {
    // The phase is noted before the update, because an update computes the shoulder from the old
    // phase and then advances it.
    double phase = SpikePhaseB;
    phases.push_back(phase);
    Scene11Update();
    ASSERT_DOUBLE_EQ(SpikeShoulder, SinDeg(phase) / 4.0 + 0.5) << "frame " << frame;
  }
  struct Moment {
    int frame;
    double phase;
  };
  // The phase climbs by 2 a frame from 1000 to 1276 at frame 138 and then restarts at 1. It
  // reaches 321 at frame 299, jumps to 943 and climbs to 1275 at frame 466. Frame 467 is back at
  // 1, which makes the cycle 467 - 139 = 328 frames.
  const Moment moments[] = {{0, 1000},  {1, 1002},  {138, 1276}, {139, 1.0},
                            {140, 3.0}, {299, 321}, {300, 943},  {466, 1275},
                            {467, 1.0}, {627, 321}, {628, 943},  {795, 1.0}};
  for (const Moment& m : moments) EXPECT_EQ(phases[m.frame], m.phase) << "frame " << m.frame;
  for (size_t frame = 139; frame + 328 < phases.size(); ++frame)
    ASSERT_EQ(phases[frame + 328], phases[frame]) << "frame " << frame;
}

TEST_F(StarScene, WaistPhaseStartsAtZeroOnEveryEntryAndStopsOnceAtTheTop) {
  // What an earlier visit left behind does not carry into the next one.
  SpikePhaseA = 700.0;
  Timelines[1]->CurrentScene = 0;
  Scene11Start();
  std::vector<double> phases;
  for (int frame = 0; frame < 400; ++frame) {
    phases.push_back(SpikePhaseA);
    double phase = SpikePhaseA;
    Scene11Update();
    ASSERT_DOUBLE_EQ(SpikeWaist, SinDeg(phase) / 2.0 + 0.5) << "frame " << frame;
  }
  struct Moment {
    int frame;
    double phase;
  };
  // From 0 the phase climbs by 2 to 322 at frame 161, jumps to 944 and reaches 1276 at frame 328,
  // since 944 + 2 * 166 = 1276. Unlike the shoulder's phase it then stays there.
  const Moment moments[] = {{0, 0}, {160, 320}, {161, 322}, {162, 944}, {327, 1274}, {328, 1276}};
  for (const Moment& m : moments) EXPECT_EQ(phases[m.frame], m.phase) << "frame " << m.frame;
  for (int frame = 328; frame < 400; ++frame) ASSERT_EQ(phases[frame], 1276.0) << frame;
  EXPECT_DOUBLE_EQ(SpikeWaist, SinDeg(1276.0) / 2.0 + 0.5);
}

TEST_F(StarScene, SetUpSpreadsTheFlaresBeyondTheStreamsStart) {
  for (int i = 1; i <= 400; ++i) {
    // These bounds follow from the draws repeated in the respawn test below. For slot 6,
    // Random(10) / 40 + 0.1 runs from 0.1 to 9 / 40 + 0.1 = 0.325.
    EXPECT_TRUE(Slot(i, 0) >= 20.0f && Slot(i, 0) < 60.0f) << "flare " << i;
    EXPECT_TRUE(Slot(i, 1) >= -1.0f && Slot(i, 1) < 1.0f) << "flare " << i;
    EXPECT_TRUE(Slot(i, 2) >= -2.5f && Slot(i, 2) < 2.5f) << "flare " << i;
    EXPECT_TRUE(std::fabs(Slot(i, 4)) == 1.0f && std::fabs(Slot(i, 5)) == 1.0f) << i;
    EXPECT_TRUE(Slot(i, 6) >= 0.1f && Slot(i, 6) <= 0.325f) << "flare " << i;
  }
  // The records on either side of the 400 flares must stay untouched. Comparing bits instead of
  // floats also catches a negative zero.
  for (const ParticleSlot& slot : Particles400->records[0].slots) EXPECT_EQ(slot.bits, 0u);
  for (const ParticleSlot& slot : Particles400->records[401].slots) EXPECT_EQ(slot.bits, 0u);
}

TEST_F(StarScene, AFlarePastMinusTwentyStartsOverAtTwentyWithFreshDraws) {
  ParkFlares();
  ParticleRecord& leaving = Particles400->records[7];
  // One step takes this flare to -19.9 - 0.2 = -20.1, past the end.
  leaving.slots[0] = -19.9f;
  leaving.slots[6] = 0.2f;
  // Slots 3, 7 and 8 get a value other than zero so that their clearing on respawn can be seen.
  for (int slot : {3, 7, 8}) leaving.slots[slot] = 9.0f;
  ParticleRecord& atEnd = Particles400->records[8];  // lands on -20 exactly: not past it
  atEnd.slots[0] = -19.5f;
  atEnd.slots[6] = 0.5f;
  atEnd.slots[1] = 0.75f;

  // The generator is reset before the update and again after it, so the draws below repeat the
  // ones the respawn made. This works only if flare 7 is the sole one to draw and the order stays
  // y, z, the two signs, speed.
  ResetRandom();
  Scene11Update();
  ResetRandom();
  float y = float((Random(100) - 50) / 50.0), z = float((Random(100) - 50) / 20.0);
  // Each sign is drawn as -1 or 0, and a 0 counts as 1, so the slot never holds zero and the drift
  // always has a direction.
  int32_t signY = Random(2) - 1, signZ = Random(2) - 1;
  float speed = float(Random(10) / 40.0 + 0.1);
  EXPECT_EQ(Slot(7, 0), 20.0f);
  EXPECT_EQ(Slot(7, 1), y);
  EXPECT_EQ(Slot(7, 2), z);
  EXPECT_EQ(Slot(7, 4), signY == 0 ? 1.0f : float(signY));
  EXPECT_EQ(Slot(7, 5), signZ == 0 ? 1.0f : float(signZ));
  EXPECT_EQ(Slot(7, 6), speed);
  for (int slot : {3, 7, 8}) EXPECT_EQ(Slot(7, slot), 0.0f) << "slot " << slot;
  EXPECT_EQ(Slot(8, 0), -20.0f);
  EXPECT_EQ(Slot(8, 1), 0.75f);
  // Flare 8 now steps from -20 to -20.5, which is past the end, and so starts over.
  Scene11Update();
  EXPECT_EQ(Slot(8, 0), 20.0f);
}

TEST_F(StarScene, TheStreamRacesAtEightTimesItsSpeedWhileBin213ReachesPoint013) {
  struct Case {
    float bin213, neighbours;
    double factor;
  };
  // The first two rows pin the threshold: 0.013 itself counts, 0.0129 does not. The fourth has
  // loud neighbours and a silent bin 213, so reading the wrong bin or a sum of bins would show.
  const Case cases[] = {{0.013f, 0, 8}, {0.0129f, 0, 1}, {0.4f, 0, 8}, {0, 1.0f, 1}, {0, 0, 1}};
  for (const Case& c : cases) {
    ParkFlares();
    Spectrum[212] = Spectrum[214] = c.neighbours;
    Spectrum[213] = c.bin213;
    Scene11Update();
    // Eightfold speed leads to 50 - 8 * 0.25 = 48, normal speed to 49.75.
    EXPECT_EQ(Slot(1, 0), float(50.0 - c.factor * 0.25)) << "bin 213 at " << c.bin213;
  }
}

TEST_F(StarScene, FlaresDriftSidewaysOnlyBetweenZeroAndThirteen) {
  struct Case {
    float from;
    bool drifts;
  };  // a step of 0.5 takes the flare to from - 0.5
  // The position after the step decides: 13.5 lands on 13, which still drifts, while 14 lands on
  // 13.5 and 0.25 on -0.25, which do not.
  const Case cases[] = {
      {14.0f, false}, {13.5f, true}, {1.0f, true}, {0.25f, false}, {-3.0f, false}};
  for (const Case& c : cases) {
    ParticleRecord& flare = Particles400->records[3];
    flare.slots[0] = c.from;
    flare.slots[1] = 0.25f;
    flare.slots[2] = -0.75f;
    // Slots 4 and 5 give the drift its direction for slots 1 and 2. Opposite signs here make one
    // fall and the other rise by the same amount.
    flare.slots[4] = -1.0f;
    flare.slots[5] = 1.0f;
    flare.slots[6] = 0.5f;
    Scene11Update();
    double x = c.from - 0.5;
    // The angle is a whole number of degrees taken from the new position: from 1.0 the flare
    // reaches 0.5, and trunc(20 * 0.5) gives 10 degrees.
    double drift = c.drifts ? SinDeg(std::trunc(20.0 * std::fabs(x))) / 6.0 : 0.0;
    EXPECT_EQ(Slot(3, 0), float(x));
    EXPECT_EQ(Slot(3, 1), float(0.25 - drift)) << "from " << c.from;
    EXPECT_EQ(Slot(3, 2), float(-0.75 + drift)) << "from " << c.from;
  }
}

TEST_F(StarScene, SpikesAreClosedFrustaOfTheCurrentWaistAndShoulderUnderAPointedTip) {
  // Fifty updates move waist and shoulder away from their entry values; the last one used phase 98
  // for the waist and 1098 for the shoulder.
  for (int frame = 0; frame < 50; ++frame) Scene11Update();
  GlLogOpen();
  Frame(Scene11Render, 70000);
  std::vector<LoggedPrimitive> drawn = GlLogClose();
  int sides = 0, tips = 0, sprites = 0;
  for (const LoggedPrimitive& p : drawn) {
    // Primitives are told apart by mode and vertex count: 32 vertices are the eight side quads of
    // one spike.
    if (p.mode == GL_QUADS && p.vertices.size() == 32) {
      ++sides;
      for (int q = 0; q < 8; ++q) {
        // The first four quads join the base square to the waist, the last four the waist to
        // the shoulder; each is a flat, untwisted trapezoid.
        const LoggedVertex* v = &p.vertices[q * 4];
        // Counts the corners on the quad's lower edge. Exactly two must lie there, so each quad
        // spans both heights.
        int lower = 0;
        for (int c = 0; c < 4; ++c) {
          double half = v[c].z == 1.0f ? 1.0 : v[c].z == 2.0f ? SpikeWaist : SpikeShoulder;
          EXPECT_TRUE(v[c].z == (q < 4 ? 1.0f : 2.0f) || v[c].z == (q < 4 ? 2.0f : 4.5f));
          EXPECT_NEAR(std::fabs(v[c].x), half, 1e-6);
          EXPECT_NEAR(std::fabs(v[c].y), half, 1e-6);
          lower += v[c].z == (q < 4 ? 1.0f : 2.0f);
        }
        EXPECT_EQ(lower, 2) << "quad " << q;
        double ux = v[1].x - v[0].x, uy = v[1].y - v[0].y, uz = v[1].z - v[0].z;
        double wx = v[2].x - v[0].x, wy = v[2].y - v[0].y, wz = v[2].z - v[0].z;
        // This is the normal, the cross product of an edge and a diagonal. The fourth corner's
        // offset along it must be zero for a flat quad, and its squared length must not vanish,
        // which would mean a collapsed one.
        double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        double off = nx * (v[3].x - v[0].x) + ny * (v[3].y - v[0].y) + nz * (v[3].z - v[0].z);
        EXPECT_NEAR(off, 0.0, 1e-5) << "quad " << q;
        EXPECT_GT(nx * nx + ny * ny + nz * nz, 1e-6) << "quad " << q;
      }
    } else if (p.mode == GL_TRIANGLES && p.vertices.size() == 12) {
      ++tips;
      for (int k = 0; k < 4; ++k) {
        const LoggedVertex* v = &p.vertices[k * 3];
        // The middle vertex of each triangle is the tip on the axis, and the other two lie on the
        // shoulder square at 4.5, so the tip closes the frustum without a gap.
        EXPECT_TRUE(v[1].x == 0 && v[1].y == 0 && v[1].z == 5.5f) << "triangle " << k;
        for (int c : {0, 2}) {
          EXPECT_EQ(v[c].z, 4.5f);
          EXPECT_NEAR(std::fabs(v[c].x), SpikeShoulder, 1e-6);
        }
      }
    } else if (p.mode == GL_QUADS && p.vertices.size() == 4 && p.vertices[0].z == 0 &&
               std::fabs(p.vertices[0].x) == 0.3f) {
      // A flare sprite is recognised by its single quad at z = 0 reaching 0.3 sideways; other
      // quads pass uncounted.
      ++sprites;
    }
  }
  EXPECT_EQ(sides, 12) << "six spikes, each filled and then outlined";
  EXPECT_EQ(tips, 12);
  EXPECT_EQ(sprites, 400);
}

TEST_F(StarScene, CaptionsShowInsideTheirWindowsOnly) {
  // Series 0 means no caption at that moment.
  struct Moment {
    int32_t t;
    int series, plate;
  };
  // Most times come in pairs one millisecond apart that pin a bound: nothing shows at 68000 and
  // the first plate does at 68001, and at 68543 plate 1 gives way to plate 2.
  const Moment moments[] = {
      {68000, 0, 0}, {68001, 7, 1}, {68542, 7, 1}, {68543, 7, 2}, {73250, 7, 5}, {73251, 0, 0},
      {75637, 0, 0}, {75638, 8, 1}, {81301, 8, 3}, {81302, 8, 4}, {83184, 8, 5}, {83185, 0, 0},
      {85076, 0, 0}, {85077, 9, 1}, {86496, 9, 2}, {86497, 9, 3}, {92644, 9, 5}, {92645, 0, 0}};
  for (const Moment& m : moments) {
    ShotImage frame = Frame(Scene11Render, m.t);
    for (int series = 7; series <= 9; ++series)
      for (int n = 1; n <= 5; ++n) {
        // Each plate has a colour of its own, so counting its pixels tells whether it was drawn.
        // All fifteen are checked at each moment: the expected one must cover over a tenth of the
        // frame and the others not a single pixel.
        int shown = CountColour(frame, CaptionColour(series, n));
        if (series == m.series && n == m.plate)
          EXPECT_GT(shown, Width * Height / 10) << "Text" << series << "[" << n << "] at " << m.t;
        else
          EXPECT_EQ(shown, 0) << "Text" << series << "[" << n << "] at " << m.t;
      }
  }
}
