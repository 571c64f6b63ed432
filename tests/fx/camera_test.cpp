// The camera's matrices read back from GL against perspective x look-at worked out here, and
// the angle conversion.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/fx/camera.h"
#include "engine/window.h"

namespace {
using Mat = std::array<double, 16>;  // column-major, as GL stores it

// Gives a times b, so b acts on a vector first. Element (row, col) sits at col * 4 + row, and r
// must start zeroed because the loop adds into it.
Mat Multiply(const Mat& a, const Mat& b) {
  Mat r{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) r[col * 4 + row] += a[k * 4 + row] * b[col * 4 + k];
  return r;
}

struct Vec {
  double x, y, z;
};
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero-length vector would divide by zero, so callers need an eye apart from the centre and an
// up not parallel to the view.
Vec Normalize(Vec a) {
  double n = std::sqrt(Dot(a, a));
  return {a.x / n, a.y / n, a.z / n};
}

// perspective(45 degrees, 4/3, 0.1, 100) x look-at, from the textbook formulas.
Mat ExpectedProjection(const Camera& c) {
  // 45 * pi / 360 is half the field of view in radians, 22.5 degrees, so f is about 2.414 and p[0]
  // about 1.811.
  const double f = 1 / std::tan(45.0 * M_PI / 360), aspect = 4.0 / 3, n = 0.1, far = 100;
  Mat p{};
  p[0] = f / aspect;
  p[5] = f;
  // With these planes p[10] is 100.1 / -99.9, about -1.002, and p[14] is 20 / -99.9, about
  // -0.2002.
  p[10] = (far + n) / (n - far);
  p[11] = -1;
  p[14] = 2 * far * n / (n - far);
  const Vec eye = {c.eyeX, c.eyeY, c.eyeZ};
  const Vec fwd = Normalize({c.centerX - eye.x, c.centerY - eye.y, c.centerZ - eye.z});
  // The given up may lean along the view, which shortens the cross product, hence the normalizing.
  // The second cross product is of two perpendicular unit vectors and needs none.
  const Vec side = Normalize(Cross(fwd, {c.upX, c.upY, c.upZ}));
  const Vec up = Cross(side, fwd);
  // Each group of four is a column, so side, up and -fwd form the rows. The last column moves the
  // eye to the origin.
  const Mat view = {side.x, up.x, -fwd.x, 0, side.y, up.y, -fwd.y, 0, side.z, up.z, -fwd.z, 0,
                    -Dot(side, eye), -Dot(up, eye), Dot(fwd, eye), 1};
  return Multiply(p, view);
}

Mat Read(GLenum which) {
  Mat m{};
  glGetDoublev(which, m.data());
  return m;
}

void ExpectMatrix(const Mat& got, const Mat& want, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " element " << i;
}

const Mat Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Something other than the camera's matrices, with the projection stack current.
void LoadOtherMatrices() {
  // The modelview is made non-identity so that a camera which forgets to reset it fails the
  // comparison.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -1, 1, -5, 5);
}

// A square window, so a camera that took the window's aspect instead of 4:3 shows.
struct CameraGL : ::testing::Test {
  // If the window can't be made, the fatal assertion skips the test body, but TearDown still runs.
  void SetUp() override {
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("t", 480, 480, 32, false));
  }
  void TearDown() override { DestroyGLWindow(); }
};
}  // namespace

TEST_F(CameraGL, ApplyPutsTheViewIntoTheProjectionAndLeavesAnIdentityModelview) {
  const Camera cases[] = {
      {0, 0, 0, 0, 0, -1, 0, 1, 0, true},        // the start-up camera
      {3, 2, 5, 0, 0.5f, -1, 0.1f, 1, 0, true},  // oblique, up not square to the view
      {0, 8, 0.01f, 0, 0, 0, 0, 0, -1, true},    // looking down
  };
  // One camera serves all the cases, so a field that SetCamera failed to overwrite would carry
  // over and show in the next projection.
  Camera* camera = CreateCamera(0, 0, 0, 0, 0, -1, 0, 1, 0);
  for (const Camera& c : cases) {
    LoadOtherMatrices();
    SetCamera(camera, c.eyeX, c.eyeY, c.eyeZ, c.centerX, c.centerY, c.centerZ, c.upX, c.upY,
              c.upZ);
    ApplyCamera(camera);
    ExpectMatrix(Read(GL_PROJECTION_MATRIX), ExpectedProjection(c), "projection");
    ExpectMatrix(Read(GL_MODELVIEW_MATRIX), Identity, "modelview");
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
  }
  FreeCamera(camera);
}

TEST_F(CameraGL, CreateAppliesAtOnceAndSetAloneChangesNothing) {
  LoadOtherMatrices();
  Camera* camera = CreateCamera(1, 2, 3, 0, 0, 0, 0, 1, 0);
  EXPECT_TRUE(camera->active);
  const Camera first = *camera;
  ExpectMatrix(Read(GL_PROJECTION_MATRIX), ExpectedProjection(first), "after create");
  ExpectMatrix(Read(GL_MODELVIEW_MATRIX), Identity, "modelview after create");

  // Replaces what CreateCamera applied, so a SetCamera that touched GL would be noticed.
  LoadOtherMatrices();
  const Mat other = Read(GL_PROJECTION_MATRIX);
  SetCamera(camera, -4, 0, 2, 1, 1, 1, 1, 0, 0);
  ExpectMatrix(Read(GL_PROJECTION_MATRIX), other, "after SetCamera");
  EXPECT_EQ(camera->eyeX, -4);
  EXPECT_EQ(camera->upX, 1);
  EXPECT_EQ(camera->centerZ, 1);

  // An inactive camera is never applied.
  camera->active = false;
  // The camera now holds a different view from the loaded matrices, so applying it would change
  // the projection.
  ApplyCamera(camera);
  ExpectMatrix(Read(GL_PROJECTION_MATRIX), other, "inactive camera");
  FreeCamera(camera);
}

TEST(DegToRad, IsExactToDoublePrecision) {
  struct Row { double degrees, radians; };
  const Row rows[] = {
      {180, M_PI}, {90, M_PI / 2}, {-90, -M_PI / 2}, {360, 2 * M_PI}, {45, M_PI / 4},
      {0, 0},      {1, 0.017453292519943295},     {-180, -M_PI},
  };
  // Compared without tolerance: a result one rounding step off fails.
  for (const Row& row : rows) EXPECT_EQ(DegToRad(row.degrees), row.radians) << row.degrees;
}
