// camera.h — the viewer of the scenes that move their viewpoint, and degrees to radians.
#pragma once

// Eye, centre and up, in world units. The view is folded into the projection matrix, so a
// scene may load and transform the modelview freely after ApplyCamera without losing it.
struct Camera {
  float eyeX, eyeY, eyeZ;
  float centerX, centerY, centerZ;
  float upX, upY, upZ;
  bool active;  // set by CreateCamera; ApplyCamera does nothing while it is false
};

// Stores the nine values, applies them at once and sets active. Needs a current GL context.
Camera* CreateCamera(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                     float centerZ, float upX, float upY, float upZ);
void FreeCamera(Camera* camera);  // accepts null
// Stores the nine values; nothing changes on screen until ApplyCamera.
void SetCamera(Camera* camera, float eyeX, float eyeY, float eyeZ, float centerX,
               float centerY, float centerZ, float upX, float upY, float upZ);
// Projection := perspective(45 degrees, 4/3, 0.1, 100) x look-at(eye, centre, up); then the
// modelview is the identity and the current matrix mode.
void ApplyCamera(const Camera* camera);

// angle * pi / 180, worked in extended precision and rounded once to a double.
double DegToRad(double angle);
// The sine and cosine of an angle in degrees, through DegToRad.
double SinDeg(double degrees);
double CosDeg(double degrees);
