// render_target.cpp — creation and release of render targets.
#include "engine/fx/render_target.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cassert>
#include <cstddef>

RenderTarget* CreateRenderTarget(int32_t width, int32_t height, int32_t components,
                                 uint32_t format, bool mipmapped) {
  assert(width > 0 && height > 0 && components > 0 && "render target needs a positive size");
  RenderTarget* target = new RenderTarget{};
  target->mipmapped = mipmapped;
  target->width = width;
  target->height = height;
  target->components = components;
  target->format = format;
  // Zeroed rather than left unset: the first upload then hands GL defined bytes, and a
  // texture shown before its first capture is black instead of whatever the heap held.
  target->buffer = new uint8_t[size_t(width) * size_t(height) * size_t(components)]();

  GLuint name = 0;
  glGenTextures(1, &name);
  target->glName = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (mipmapped) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, GL_UNSIGNED_BYTE,
                      target->buffer);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, format, GL_UNSIGNED_BYTE,
                 target->buffer);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return target;
}

void FreeRenderTarget(RenderTarget* target) {
  if (!target) return;
  delete[] target->buffer;
  GLuint name = target->glName;
  glDeleteTextures(1, &name);
  delete target;
}
