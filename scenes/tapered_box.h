// tapered_box.h — the branch piece of the tree scene: a box that narrows from a bottom square
// to a top square, the two squares free to sit at different places.
#pragma once

// One glBegin(GL_QUADS) ... glEnd of six faces joining the square of half size A around
// (X1, Z1) in the plane y = Y1 - A to the square of half size B around (X2, Z2) in the plane
// y = Y2 + B. Each face carries its outward normal and the unit square as texture
// coordinates, and runs counter-clockwise seen from outside. The boxes of a branch overlap at
// the joints, since each end square reaches past its node by its own half size.
void DrawTaperedBox(double x1, double y1, double z1, double a, double x2, double y2, double z2,
                    double b);
