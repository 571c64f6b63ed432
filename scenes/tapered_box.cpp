// tapered_box.cpp — six quads from a bottom square to a top square.
#include "scenes/tapered_box.h"

#include <GL/gl.h>

namespace {
struct Corner {
  double x, y, z;
};

void Emit(float s, float t, const Corner& corner) {
  glTexCoord2f(s, t);
  glVertex3f(float(corner.x), float(corner.y), float(corner.z));
}
}  // namespace

void DrawTaperedBox(double x1, double y1, double z1, double a, double x2, double y2, double z2,
                    double b) {
  // Named by the signs of their x and z offsets from the square's centre.
  const double bottomY = y1 - a, topY = y2 + b;
  // Both squares stay level and aligned with the axes, so the two ends of a side face remain
  // parallel and the quad stays flat however far the top is shifted. For the trunk (y1 = 0, y2 =
  // 1, both halves 0.1) the box runs from y = -0.1 to y = 1.1.
  const Corner bMM = {x1 - a, bottomY, z1 - a}, bPM = {x1 + a, bottomY, z1 - a};
  const Corner bPP = {x1 + a, bottomY, z1 + a}, bMP = {x1 - a, bottomY, z1 + a};
  const Corner tMM = {x2 - b, topY, z2 - b}, tPM = {x2 + b, topY, z2 - b};
  const Corner tPP = {x2 + b, topY, z2 + b}, tMP = {x2 - b, topY, z2 + b};

  // Keep the corner order of each face when editing: Scene9Render draws front faces as lines and
  // back faces as points, so a reversed quad would change its look in the outline pass.
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  Emit(0, 0, bMP);
  Emit(1, 0, bPP);
  Emit(1, 1, tPP);
  Emit(0, 1, tMP);

  glNormal3f(0, 0, -1);
  Emit(1, 0, bMM);
  Emit(1, 1, tMM);
  Emit(0, 1, tPM);
  Emit(0, 0, bPM);

  glNormal3f(0, 1, 0);
  Emit(0, 1, tMM);
  Emit(0, 0, tMP);
  Emit(1, 0, tPP);
  Emit(1, 1, tPM);

  glNormal3f(0, -1, 0);
  Emit(1, 1, bMM);
  Emit(0, 1, bPM);
  Emit(0, 0, bPP);
  Emit(1, 0, bMP);

  glNormal3f(1, 0, 0);
  Emit(1, 0, bPM);
  Emit(1, 1, tPM);
  Emit(0, 1, tPP);
  Emit(0, 0, bPP);

  glNormal3f(-1, 0, 0);
  Emit(0, 0, bMM);
  Emit(1, 0, bMP);
  Emit(1, 1, tMP);
  Emit(0, 1, tMM);
  glEnd();
}
