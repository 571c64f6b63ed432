// camera.cpp — the camera's projection and the angle conversion.
#include "engine/fx/camera.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

namespace {
// The aspect is fixed at 4:3 rather than taken from the window: every size the dialog offers
// is 4:3, so this agrees with the frame set-up there.
constexpr double CameraFovY = 45.0;
constexpr double CameraAspect = 1.3333333333333333;
constexpr double CameraNear = 0.1;
constexpr double CameraFar = 100.0;
constexpr long double PiExtended = 3.14159265358979323846264338327950288L;

void StoreCamera(Camera* camera, float eyeX, float eyeY, float eyeZ, float centerX,
                 float centerY, float centerZ, float upX, float upY, float upZ) {
  camera->eyeX = eyeX;
  camera->eyeY = eyeY;
  camera->eyeZ = eyeZ;
  camera->centerX = centerX;
  camera->centerY = centerY;
  camera->centerZ = centerZ;
  camera->upX = upX;
  camera->upY = upY;
  camera->upZ = upZ;
}

// The look-at goes in while the projection matrix is current, so the view lives there and the
// modelview is left to the scenes.
void LoadCameraMatrices(const Camera* camera) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(CameraFovY, CameraAspect, CameraNear, CameraFar);
  gluLookAt(camera->eyeX, camera->eyeY, camera->eyeZ, camera->centerX, camera->centerY,
            camera->centerZ, camera->upX, camera->upY, camera->upZ);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
}  // namespace

Camera* CreateCamera(float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                     float centerZ, float upX, float upY, float upZ) {
  Camera* camera = new Camera{};
  StoreCamera(camera, eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
  LoadCameraMatrices(camera);
  camera->active = true;
  return camera;
}

void FreeCamera(Camera* camera) { delete camera; }

void SetCamera(Camera* camera, float eyeX, float eyeY, float eyeZ, float centerX,
               float centerY, float centerZ, float upX, float upY, float upZ) {
  StoreCamera(camera, eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

void ApplyCamera(const Camera* camera) {
  if (camera->active) LoadCameraMatrices(camera);
}

double DegToRad(double angle) { return double(angle * PiExtended / 180.0L); }
double SinDeg(double degrees) { return std::sin(DegToRad(degrees)); }
double CosDeg(double degrees) { return std::cos(DegToRad(degrees)); }
