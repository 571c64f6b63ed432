// generated_texture.cpp — uploading a replayed .tex file.
#include "texgen/generated_texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/io_error.h"
#include "texgen/tex_file.h"

namespace {
// GL 1.2's pixel format for memory order blue, green, red, alpha.
constexpr GLenum BgraFormat = 0x80E1;
}  // namespace

GeneratedTexture* GenerateTexture(const char* fileName, int32_t size, int32_t components,
                                  bool mipmapped) {
  GeneratedTexture* texture = new GeneratedTexture();
  try {
    loadTexFile(texture->pixelCopy, fileName, size, size, true);
  } catch (const IoError& error) {
    // The object is half built (no GL name yet); free it and let the failure go on.
    FreeGeneratedTexture(texture);
    throw IoErrorFor(fileName, error);
  } catch (...) {
    FreeGeneratedTexture(texture);
    throw;
  }
  texture->image.width = size;
  texture->image.height = size;
  texture->image.components = components;
  texture->image.pixels = texture->pixelCopy.data();
  texture->mipmapped = mipmapped;
  glGenTextures(1, &texture->glName);
  glBindTexture(GL_TEXTURE_2D, texture->glName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (mipmapped)
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, size, size, BgraFormat, GL_UNSIGNED_BYTE,
                      texture->image.pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, components, size, size, 0, BgraFormat, GL_UNSIGNED_BYTE,
                 texture->image.pixels);
  // Unlike a loaded picture, the generated texture is left unbound.
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

bool RegenerateTexture(GeneratedTexture* texture, const char* fileName, std::string* error) {
  std::vector<uint8_t> pixels;
  try {
    loadTexFile(pixels, fileName, texture->image.width, texture->image.height, true);
  } catch (const IoError& failure) {
    *error = IoErrorFor(fileName, failure).what();
    return false;
  }
  texture->pixelCopy = std::move(pixels);
  texture->image.pixels = texture->pixelCopy.data();
  const TextureImage& image = texture->image;
  glBindTexture(GL_TEXTURE_2D, texture->glName);
  if (texture->mipmapped)
    gluBuild2DMipmaps(GL_TEXTURE_2D, image.components, image.width, image.height, BgraFormat,
                      GL_UNSIGNED_BYTE, image.pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, image.components, image.width, image.height, 0, BgraFormat,
                 GL_UNSIGNED_BYTE, image.pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

void FreeGeneratedTexture(GeneratedTexture* texture) {
  if (!texture) return;
  // Name 0 (a half-built object) is silently ignored by GL.
  if (texture->glName != 0) glDeleteTextures(1, &texture->glName);
  delete texture;
}
