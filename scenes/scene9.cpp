// scene9.cpp — Tree with leaves and grass: a random tree of tapered boxes on a turning stage,
// drawn dark and solid and then again as white outlines; 540 leaves of three crossed squares
// showing a spinning window of the people picture; a meadow of five-vertex grass strips in the
// wind; a swinging camera, a zoom blur and one caption plate on the left.
//
// The layout lives in three particle systems used as point tables: Particles200 holds the tree's
// nodes, Particles600 the leaves, Particles2000 the grass. Only the set-up lays them out; the
// update sways the leaves until they freeze; everything else is a function of the clock.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "engine/frame_state.h"
#include "engine/fx/camera.h"
#include "engine/fx/overlay.h"
#include "engine/fx/render_pipeline.h"
#include "scenes/production_objects.h"
#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"
#include "scenes/tapered_box.h"

namespace {
// Nodes 1..3 end the first branches, 4..13 the second level, 14..41 the third.
constexpr int FirstLevelEnd = 3, SecondLevelEnd = 13, NodeCount = 41;
// Twenty leaves around each of nodes 14..40 fill leaf records 10..549 in blocks of twenty that
// skip a block between them; node 41 carries none.
constexpr int LeafNodes = 27, LeavesPerNode = 20;
constexpr int FirstLeafNode = SecondLevelEnd + 1;
// The set-up and the update reach one record further than the leaves drawn (0..539), and the
// records below 10 are never placed: they sway about the origin, at the foot of the trunk.
constexpr int LastSwayedLeaf = 540, LastDrawnLeaf = 539;
constexpr int32_t LeafOffsetRange = 3000;  // ms
// From this clock value on the update leaves the leaves where they are.
constexpr int32_t LeavesFreezeAt = 55910;
constexpr int BladeCount = 2000, LastDrawnBlade = 1200;

constexpr double TrunkHalf = 0.1;
// Half size of the squares at the nodes of each level; a branch box runs from its parent's
// size to its own.
constexpr double FirstLevelHalf = 0.07, SecondLevelHalf = 0.04, ThirdLevelHalf = 0.01;
constexpr double LeafHalf = 0.05;
// The stage stands square to the camera at this clock value and turns 20 degrees a second.
constexpr int32_t StageTurnOrigin = 28000;
constexpr int32_t BlurLayers = 16;

struct Point {
  double x, y, z;
};

Point SlotPoint(const ParticleRecord& record, int first) {
  return {record.slots[first], record.slots[first + 1], record.slots[first + 2]};
}
void SetSlotPoint(ParticleRecord& record, int first, double x, double y, double z) {
  record.slots[first] = float(x);
  record.slots[first + 1] = float(y);
  record.slots[first + 2] = float(z);
}

Point Node(int i) { return SlotPoint(Particles200->records[i], 0); }

// The trunk top (0, 1, 0) carries nodes 1..3; node 13 has no children.
Point NodeParent(int i) {
  if (i <= FirstLevelEnd) return {0.0, 1.0, 0.0};
  if (i <= SecondLevelEnd) return Node(i % 3 + 1);
  return Node(12 - i % 9);
}

// Node I at a random offset from its parent: XZ sideways (in hundredths, centred) and up to
// YRange hundredths upwards.
void PlaceNode(int i, int32_t xzRange, int32_t yRange, double xzShift) {
  Point p = NodeParent(i);
  ParticleRecord& node = Particles200->records[i];
  node.slots[0] = float(Random(xzRange) / 100.0 + p.x - xzShift);
  node.slots[1] = float(Random(yRange) / 100.0 + p.y);
  node.slots[2] = float(Random(xzRange) / 100.0 + p.z - xzShift);
}

// position := rest + sin((offset + t) / 1000) / 5 on every axis; offset + t is summed as whole
// milliseconds first.
void SwayLeaf(ParticleRecord& leaf, int32_t t) {
  int32_t phase = leaf.slots[13].AsInt() + t;
  double sway = std::sin(phase / 1000.0) / 5.0;
  Point rest = SlotPoint(leaf, 3);
  SetSlotPoint(leaf, 0, rest.x + sway, rest.y + sway, rest.z + sway);
}

void LayOutTree() {
  for (int i = 1; i <= FirstLevelEnd; ++i) {
    ParticleRecord& node = Particles200->records[i];
    node.slots[0] = float(Random(100) / 100.0 - 0.5);
    node.slots[1] = float(Random(80) / 100.0 + 1.0);
    node.slots[2] = float(Random(100) / 100.0 - 0.5);
  }
  for (int i = FirstLevelEnd + 1; i <= SecondLevelEnd; ++i) PlaceNode(i, 60, 100, 0.3);
  for (int i = SecondLevelEnd + 1; i <= NodeCount; ++i) PlaceNode(i, 60, 70, 0.3);
}

void LayOutLeaves(int32_t t) {
  for (int j = 1; j <= LeafNodes; ++j) {
    Point node = Node(j + FirstLeafNode - 1);
    for (int k = 0; k < LeavesPerNode; ++k) {
      ParticleRecord& leaf = Particles600->records[(2 * j - 1) * 10 + k];
      leaf.slots[0] = float(node.x + (Random(400) / 1000.0 - 0.2));
      leaf.slots[1] = float(node.y + (Random(400) / 1000.0 - 0.2));
      leaf.slots[2] = float(node.z + (Random(400) / 1000.0 - 0.2));
    }
  }
  for (int i = 0; i <= LastSwayedLeaf; ++i) {
    ParticleRecord& leaf = Particles600->records[i];
    Point centre = SlotPoint(leaf, 0);
    SetSlotPoint(leaf, 3, centre.x, centre.y, centre.z);
    leaf.slots[13].SetInt(Random(LeafOffsetRange));
    SwayLeaf(leaf, t);
  }
}

// Each blade: a base on the ground in [-4, 4) x [-4, 4], a middle point a little above it and a
// tip above that. The depth of the base is drawn from a range whose width follows a sine of x,
// so the meadow lies in bands.
void LayOutGrass() {
  for (int i = 1; i <= BladeCount; ++i) {
    ParticleRecord& blade = Particles2000->records[i];
    blade.slots[0] = float(Random(800) / 100.0 - 4.0);
    blade.slots[1] = 0.0f;
    double x = blade.slots[0], y = blade.slots[1];
    int32_t n = int32_t(400.0 * SinDeg(23.0 * (x + 4.0)));
    if (Random(2) == 1) n = -n;
    blade.slots[2] = float(Random(n) / 100.0);
    double z = blade.slots[2];
    blade.slots[3] = float(Random(100) / 1000.0 + x - 0.05);
    blade.slots[4] = float(Random(100) / 2000.0 + y + 0.05);
    blade.slots[5] = float(Random(100) / 1000.0 + z - 0.05);
    Point middle = SlotPoint(blade, 3);
    blade.slots[6] = float(Random(100) / 1000.0 + middle.x - 0.05);
    blade.slots[7] = float(Random(100) / 2000.0 + middle.y + 0.08);
    blade.slots[8] = float(Random(100) / 1000.0 + middle.z - 0.05);
  }
}

// Half size of the square at node I's end of its branch, and at its parent's end.
double NodeHalf(int i) {
  if (i <= FirstLevelEnd) return FirstLevelHalf;
  if (i <= SecondLevelEnd) return SecondLevelHalf;
  return ThirdLevelHalf;
}
double ParentHalf(int i) {
  if (i <= FirstLevelEnd) return TrunkHalf;
  if (i <= SecondLevelEnd) return FirstLevelHalf;
  return SecondLevelHalf;
}

// The trunk and the 41 branches, each from its parent's square to its own.
void DrawTreeBoxes() {
  DrawTaperedBox(0, 0, 0, TrunkHalf, 0, 1, 0, TrunkHalf);
  for (int i = 1; i <= NodeCount; ++i) {
    Point p = NodeParent(i), n = Node(i);
    DrawTaperedBox(p.x, p.y, p.z, ParentHalf(i), n.x, n.y, n.z, NodeHalf(i));
  }
}

void TexturedVertex(float s, float t, double x, double y, double z) {
  glTexCoord2f(s, t);
  glVertex3f(float(x), float(y), float(z));
}

// Three squares crossed at the leaf's centre, one facing each axis; every square shows the same
// turning window of the texture.
void DrawLeaves(int32_t t) {
  const float c = float(CosDeg(t / 400.0)), s = float(SinDeg(t / 400.0));
  const double h = LeafHalf;
  glBegin(GL_QUADS);
  for (int i = 0; i <= LastDrawnLeaf; ++i) {
    Point p = SlotPoint(Particles600->records[i], 0);
    glColor4f(1, 1, 1, 1);
    TexturedVertex(c, s, p.x - h, p.y - h, p.z);
    TexturedVertex(s, s, p.x + h, p.y - h, p.z);
    TexturedVertex(s, c, p.x + h, p.y + h, p.z);
    TexturedVertex(c, c, p.x - h, p.y + h, p.z);
    TexturedVertex(c, s, p.x - h, p.y, p.z - h);
    TexturedVertex(s, s, p.x + h, p.y, p.z - h);
    TexturedVertex(s, c, p.x + h, p.y, p.z + h);
    TexturedVertex(c, c, p.x - h, p.y, p.z + h);
    TexturedVertex(c, s, p.x, p.y - h, p.z - h);
    TexturedVertex(s, s, p.x, p.y + h, p.z - h);
    TexturedVertex(s, c, p.x, p.y + h, p.z + h);
    TexturedVertex(c, c, p.x, p.y - h, p.z + h);
  }
  glEnd();
}

// One strip per blade: two base points, a point straight above the base at the middle's
// height, then the upper points pushed by a wind that varies with the base's place.
void DrawGrass(int32_t t) {
  const float c100 = float(CosDeg(t / 100.0));
  const float c400 = float(CosDeg(t / 400.0)), s400 = float(SinDeg(t / 400.0));
  for (int i = 0; i <= LastDrawnBlade; ++i) {
    const ParticleRecord& blade = Particles2000->records[i];
    Point b = SlotPoint(blade, 0), m = SlotPoint(blade, 3), p = SlotPoint(blade, 6);
    double wx = std::sin((b.x * 100.0 + t) / 1000.0);
    double wz = std::cos((b.z * 100.0 + t) / 1000.0);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_TRIANGLE_STRIP);
    TexturedVertex(c100, 1, b.x + 0.02, b.y, b.z);
    TexturedVertex(c400, c400, b.x - 0.02, b.y, b.z);
    glColor4f(1, 1, 1, 1);
    TexturedVertex(1, s400, b.x, m.y, b.z);
    glColor4f(1, 1, 1, 1);
    TexturedVertex(s400, 1, m.x + wx / 20.0, p.y, m.z + wz / 15.0);
    TexturedVertex(c100, s400, p.x + wx / 10.0, p.y + 0.2, p.z + wz / 20.0);
    glEnd();
  }
}
}  // namespace

void Scene9Start() {
  if (!SceneStartGuard(9)) return;
  LayOutTree();
  LayOutLeaves(DemoClock);
  LayOutGrass();
}

void Scene9Render() {
  const int32_t t = DemoClock;
  glLoadIdentity();
  SetCamera(MainCamera, float(std::sin(t / 8000.0) - 4.0 * std::sin(t / 5000.0)),
            float(3.0 * std::sin(t / 5000.0) + 3.0), float(std::sin(t / 8000.0) - 2.5), 0.0f, 1.5f,
            0.0f, 0.0f, 1.0f, 0.0f);
  ApplyCamera(MainCamera);
  glRotatef(float((t - StageTurnOrigin) / 50.0), 0, 1, 0);

  // Blending is off here: the two blend functions only prepare what later blending uses. The
  // outline pass lies on the solid pass under the less-or-equal depth test.
  glColor4f(0.1f, 0.01f, 0.01f, 1.0f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawTreeBoxes();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glPolygonMode(GL_FRONT, GL_LINE);
  glPolygonMode(GL_BACK, GL_POINT);
  glColor4f(1, 1, 1, 1);
  DrawTreeBoxes();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, PeopleTexture->glName);
  DrawLeaves(t);
  DrawGrass(t);
  glDisable(GL_TEXTURE_2D);

  CaptureAndRedraw(MainPipeline);
  double s = std::fabs(std::sin(t / 1000.0) / 3.0) + 0.1;
  ZoomBlur(MainFX, BlurLayers, float(s), float(s));
  DrawCaption(Text6, -1.2, 0.0, 1.0);
}

void Scene9Update() {
  if (DemoClock >= LeavesFreezeAt) return;
  for (int i = 1; i <= LastSwayedLeaf; ++i) SwayLeaf(Particles600->records[i], DemoClock);
}
