// Scene 9 in the test process: the layout its set-up draws, the leaves' sway and freeze, and
// what one frame hands to OpenGL.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "engine/frame_state.h"
#include "engine/fx/camera.h"
#include "engine/fx/particles.h"
#include "scenes/production_objects.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"
#include "tests/scenes/gl_call_log.h"
#include "tests/scenes/scene9_11_fixture.h"

namespace {
constexpr int32_t SceneStart = 49176;

struct TreeScene : SceneStage {
  void SetUp() override {
    SceneStage::SetUp();
    if (HasFatalFailure()) return;  // no window: nothing for the scene to set up in
    DemoClock = SceneStart;
    Scene9Start();
  }
};

struct Vec {
  double x, y, z;
};
Vec Slots(const ParticleRecord& record, int first) {
  return {record.slots[first], record.slots[first + 1], record.slots[first + 2]};
}
Vec Node(int i) { return i == 0 ? Vec{0, 1, 0} : Slots(Particles200->records[i], 0); }
// Node 0 stands for the trunk top.
int ParentOf(int i) { return i <= 3 ? 0 : i <= 13 ? i % 3 + 1 : 12 - i % 9; }
double SwayAt(int32_t offset, int32_t t) { return std::sin((offset + t) / 1000.0) / 5.0; }

// True when Value is k / Scale for a whole k with Low <= k < High.
bool Steps(double value, double scale, int low, int high) {
  double k = value * scale;
  return std::fabs(k - std::round(k)) < 2e-3 && std::round(k) >= low && std::round(k) < high;
}
}  // namespace

TEST_F(TreeScene, NodesHangFromTheirParentsWithinTheirLevelsReach) {
  ResetRandom();  // the set-up's first draws are node 1's x, y and z
  float x = float(Random(100) / 100.0 - 0.5), y = float(Random(80) / 100.0 + 1.0);
  float z = float(Random(100) / 100.0 - 0.5);
  EXPECT_EQ(Particles200->records[1].slots[0].AsFloat(), x);
  EXPECT_EQ(Particles200->records[1].slots[1].AsFloat(), y);
  EXPECT_EQ(Particles200->records[1].slots[2].AsFloat(), z);

  // Offsets from the parent in hundredths: sideways [low, high) on x and z, upwards [0, up).
  struct Level {
    int first, last, low, high, up;
  };
  const Level levels[] = {{1, 3, -50, 50, 80}, {4, 13, -30, 30, 100}, {14, 41, -30, 30, 70}};
  for (const Level& level : levels)
    for (int i = level.first; i <= level.last; ++i) {
      Vec n = Node(i), p = Node(ParentOf(i));
      EXPECT_TRUE(Steps(n.x - p.x, 100, level.low, level.high)) << "node " << i;
      EXPECT_TRUE(Steps(n.y - p.y, 100, 0, level.up)) << "node " << i;
      EXPECT_TRUE(Steps(n.z - p.z, 100, level.low, level.high)) << "node " << i;
    }
  for (const ParticleSlot& slot : Particles200->records[42].slots) EXPECT_EQ(slot.bits, 0u);
}

TEST_F(TreeScene, LeavesClusterAroundTheOuterNodesAndTheFirstTenSwayAboutTheOrigin) {
  for (int j = 1; j <= 27; ++j)
    for (int k = 0; k < 20; ++k) {
      int i = (2 * j - 1) * 10 + k;
      // Records beyond 540 never had their rest set: their centre is still where it was placed.
      Vec placed = Slots(Particles600->records[i], i <= 540 ? 3 : 0), node = Node(j + 13);
      EXPECT_TRUE(Steps(placed.x - node.x, 1000, -200, 200)) << "leaf " << i;
      EXPECT_TRUE(Steps(placed.y - node.y, 1000, -200, 200)) << "leaf " << i;
      EXPECT_TRUE(Steps(placed.z - node.z, 1000, -200, 200)) << "leaf " << i;
    }
  for (int i = 0; i <= 549; ++i) {
    const ParticleRecord& leaf = Particles600->records[i];
    int32_t offset = leaf.slots[13].AsInt();
    Vec rest = Slots(leaf, 3), at = Slots(leaf, 0);
    if (i > 540) {
      EXPECT_EQ(offset, 0) << "leaf " << i;
      EXPECT_EQ(rest.x, 0.0) << "leaf " << i;
      continue;
    }
    EXPECT_TRUE(offset >= 0 && offset < 3000) << "leaf " << i;
    if (i < 10) {
      EXPECT_TRUE(rest.x == 0 && rest.y == 0 && rest.z == 0) << "leaf " << i;
    }
    double sway = SwayAt(offset, SceneStart);
    EXPECT_NEAR(at.x, rest.x + sway, 1e-6) << "leaf " << i;
    EXPECT_NEAR(at.y, rest.y + sway, 1e-6) << "leaf " << i;
    EXPECT_NEAR(at.z, rest.z + sway, 1e-6) << "leaf " << i;
  }
}

TEST_F(TreeScene, GrassGrowsOnTheGroundInBandsAndBladeZeroIsNeverPlaced) {
  for (int i : {0, 2001})
    for (const ParticleSlot& slot : Particles2000->records[i].slots)
      EXPECT_EQ(slot.bits, 0u) << "blade " << i;
  for (int i = 1; i <= 2000; ++i) {
    const ParticleRecord& blade = Particles2000->records[i];
    Vec base = Slots(blade, 0), middle = Slots(blade, 3), tip = Slots(blade, 6);
    EXPECT_TRUE(Steps(base.x, 100, -400, 400)) << "blade " << i;
    EXPECT_EQ(base.y, 0.0) << "blade " << i;
    // The depth reaches at most as far as the band at that x allows, to either side.
    double band = std::fabs(4.0 * std::sin(DegToRad(23.0 * (base.x + 4.0))));
    EXPECT_LE(std::fabs(base.z), band + 1e-6) << "blade " << i;
    EXPECT_TRUE(Steps(base.z, 100, -400, 401)) << "blade " << i;
    EXPECT_TRUE(Steps(middle.x - base.x, 1000, -50, 50)) << "blade " << i;
    EXPECT_TRUE(Steps(middle.y - base.y, 2000, 100, 200)) << "blade " << i;
    EXPECT_TRUE(Steps(middle.z - base.z, 1000, -50, 50)) << "blade " << i;
    EXPECT_TRUE(Steps(tip.x - middle.x, 1000, -50, 50)) << "blade " << i;
    EXPECT_TRUE(Steps(tip.y - middle.y, 2000, 160, 260)) << "blade " << i;
    EXPECT_TRUE(Steps(tip.z - middle.z, 1000, -50, 50)) << "blade " << i;
  }
}

TEST_F(TreeScene, LeavesSwayUntil55910AndThenStandStill) {
  const Vec leafZero = Slots(Particles600->records[0], 0);
  struct Step {
    int32_t t;
    bool sways;
  };
  const Step steps[] = {{52000, true}, {55909, true}, {55910, false}, {56735, false}};
  std::vector<Vec> before(550);
  for (const Step& step : steps) {
    for (int i = 0; i < 550; ++i) before[i] = Slots(Particles600->records[i], 0);
    DemoClock = step.t;
    Scene9Update();
    for (int i = 1; i <= 549; ++i) {
      const ParticleRecord& leaf = Particles600->records[i];
      Vec at = Slots(leaf, 0), rest = Slots(leaf, 3);
      Vec expected = before[i];
      if (step.sways && i <= 540) {
        double sway = SwayAt(leaf.slots[13].AsInt(), step.t);
        expected = {rest.x + sway, rest.y + sway, rest.z + sway};
      }
      ASSERT_NEAR(at.x, expected.x, 1e-6) << "leaf " << i << " at " << step.t;
      ASSERT_NEAR(at.y, expected.y, 1e-6) << "leaf " << i << " at " << step.t;
      ASSERT_NEAR(at.z, expected.z, 1e-6) << "leaf " << i << " at " << step.t;
    }
    Vec zero = Slots(Particles600->records[0], 0);
    EXPECT_TRUE(zero.x == leafZero.x && zero.y == leafZero.y && zero.z == leafZero.z)
        << "leaf 0 keeps where the set-up put it";
  }
}

TEST_F(TreeScene, AFrameDrawsTheTreeTwiceTheLeavesInOneGoAndAStripPerBlade) {
  const int32_t t = 50000;
  GlLogOpen();
  ShotImage frame = Frame(Scene9Render, t);
  std::vector<LoggedPrimitive> drawn = GlLogClose();

  std::vector<const LoggedPrimitive*> boxes, leaves, strips;
  for (const LoggedPrimitive& p : drawn) {
    if (p.mode == GL_QUADS && p.vertices.size() == 24) boxes.push_back(&p);
    if (p.mode == GL_QUADS && p.vertices.size() == 540 * 12) leaves.push_back(&p);
    if (p.mode == GL_TRIANGLE_STRIP) strips.push_back(&p);
  }
  ASSERT_EQ(boxes.size(), 84u);
  ASSERT_EQ(leaves.size(), 1u);
  ASSERT_EQ(strips.size(), 1201u);

  for (size_t k = 0; k < 84; ++k) {
    const std::vector<LoggedVertex>& v = boxes[k]->vertices;
    if (k >= 42) {
      for (size_t i = 0; i < 24; ++i)
        EXPECT_TRUE(v[i].x == boxes[k - 42]->vertices[i].x &&
                    v[i].y == boxes[k - 42]->vertices[i].y &&
                    v[i].z == boxes[k - 42]->vertices[i].z)
            << "the outline pass repeats box " << k - 42;
      continue;
    }
    // Each face runs counter-clockwise seen along its own normal, on the whole unit square.
    for (int face = 0; face < 6; ++face) {
      const LoggedVertex* q = &v[face * 4];
      double nx = 0, ny = 0, nz = 0;
      std::vector<std::pair<float, float>> corners;
      for (int c = 0; c < 4; ++c) {
        const LoggedVertex &a = q[c], &b = q[(c + 1) % 4];
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
        corners.push_back({a.s, a.t});
      }
      EXPECT_GT(nx * q[0].nx + ny * q[0].ny + nz * q[0].nz, 0) << "box " << k << " face " << face;
      std::sort(corners.begin(), corners.end());
      EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}))
          << "box " << k << " face " << face;
    }
    // Box 0 is the trunk; box i joins node i's parent to node i, the bottom square reaching
    // down from the parent by its half size, the top square up from the node by its own.
    const double halves[] = {0.1, 0.07, 0.04, 0.01};
    int level = k == 0 ? 0 : k <= 3 ? 1 : k <= 13 ? 2 : 3;
    Vec from = k == 0 ? Vec{0, 0, 0} : Node(ParentOf(int(k))),
        to = k == 0 ? Vec{0, 1, 0} : Node(int(k));
    double a = halves[std::max(level - 1, 0)], b = halves[level];
    float lowY = v[0].y, highY = v[0].y;
    for (const LoggedVertex& corner : v)
      lowY = std::min(lowY, corner.y), highY = std::max(highY, corner.y);
    EXPECT_NEAR(lowY, from.y - a, 1e-6) << "box " << k;
    EXPECT_NEAR(highY, to.y + b, 1e-6) << "box " << k;
    for (const LoggedVertex& corner : v) {
      const Vec& centre = corner.y == lowY ? from : to;
      double half = corner.y == lowY ? a : b;
      EXPECT_NEAR(std::fabs(corner.x - centre.x), half, 1e-6) << "box " << k;
      EXPECT_NEAR(std::fabs(corner.z - centre.z), half, 1e-6) << "box " << k;
    }
  }

  // Leaf i is three crossed squares about record i, each showing the same turning window.
  const float c = float(std::cos(DegToRad(t / 400.0))), s = float(std::sin(DegToRad(t / 400.0)));
  const std::pair<float, float> window[] = {{c, s}, {s, s}, {s, c}, {c, c}};
  for (int i = 0; i < 540; ++i) {
    Vec centre = Slots(Particles600->records[i], 0);
    for (int square = 0; square < 3; ++square) {
      const LoggedVertex* q = &leaves[0]->vertices[i * 12 + square * 4];
      EXPECT_NEAR((q[0].x + q[2].x) / 2, centre.x, 1e-6) << "leaf " << i;
      EXPECT_NEAR((q[0].y + q[2].y) / 2, centre.y, 1e-6) << "leaf " << i;
      EXPECT_NEAR((q[0].z + q[2].z) / 2, centre.z, 1e-6) << "leaf " << i;
      for (int corner = 0; corner < 4; ++corner)
        EXPECT_TRUE(q[corner].s == window[corner].first && q[corner].t == window[corner].second);
    }
  }

  // Strip i starts at blade i's base; blade 0 is a small blade at the origin, only waving.
  for (int i = 0; i <= 1200; ++i) {
    Vec base = Slots(Particles2000->records[i], 0);
    EXPECT_FLOAT_EQ(strips[i]->vertices[0].x, float(base.x + 0.02)) << "blade " << i;
    EXPECT_FLOAT_EQ(strips[i]->vertices[0].z, float(base.z)) << "blade " << i;
  }
  double wx = std::sin(t / 1000.0), wz = std::cos(t / 1000.0);
  const float bladeZero[5][3] = {{0.02f, 0, 0},
                                 {-0.02f, 0, 0},
                                 {0, 0, 0},
                                 {float(wx / 20), 0, float(wz / 15)},
                                 {float(wx / 10), 0.2f, float(wz / 20)}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(strips[0]->vertices[k].x, bladeZero[k][0]) << "vertex " << k;
    EXPECT_FLOAT_EQ(strips[0]->vertices[k].y, bladeZero[k][1]) << "vertex " << k;
    EXPECT_FLOAT_EQ(strips[0]->vertices[k].z, bladeZero[k][2]) << "vertex " << k;
  }

  // The caption plate stays on the left in every frame; polygons are filled again after.
  EXPECT_GT(CountColour(frame, Text6Colour), Width * Height / 10);
  GLint modes[2];
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(modes[1], GL_FILL);
}
