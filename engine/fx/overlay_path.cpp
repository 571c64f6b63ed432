// overlay_path.cpp — the choice between the GL and the CPU overlay path.
#include "engine/fx/overlay_path.h"

#include <GL/gl.h>

#include <cstring>
#include <initializer_list>

// Picks the overlay path: an explicit request wins outright, while Auto looks for a software
// rasteriser's name in the GL renderer string.
OverlayChoice OverlayRequest = OverlayChoice::Auto;
bool OverlayOnCpu = false;

const char* OverlayPathName() { return OverlayOnCpu ? "cpu" : "gl"; }

bool IsSoftwareRenderer(const char* renderer) {
  if (!renderer) return false;
  for (const char* name : {"llvmpipe", "softpipe", "swrast"})
    if (std::strstr(renderer, name)) return true;
  return false;
}

void ChooseOverlayPath() {
  switch (OverlayRequest) {
    case OverlayChoice::Gl: OverlayOnCpu = false; break;
    case OverlayChoice::Cpu: OverlayOnCpu = true; break;
    case OverlayChoice::Auto:
      // Needs a current GL context: without one glGetString returns null, which counts as not
      // software, so Auto settles on GL.
      OverlayOnCpu = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
      break;
  }
}
