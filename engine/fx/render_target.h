// render_target.h — an OpenGL texture together with a client-side pixel buffer.
#pragma once
#include <cstdint>

struct RenderTarget {
  bool mipmapped;      // uploaded with gluBuild2DMipmaps instead of glTexImage2D
  int32_t width;       // pixels per row
  int32_t height;      // rows
  int32_t components;  // bytes per pixel, also the texture's internal format
  uint8_t* buffer;     // width * height * components bytes
  uint32_t format;     // GL pixel format of the buffer
  uint32_t glName;
};

// Allocates the buffer, creates the texture (linear filtering, repeat wrapping) and uploads the
// buffer as its first content; leaves no texture bound. Needs a current GL context.
RenderTarget* CreateRenderTarget(int32_t width, int32_t height, int32_t components,
                                 uint32_t format, bool mipmapped);
void FreeRenderTarget(RenderTarget* target);  // accepts null
