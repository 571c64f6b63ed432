// generated_texture.h — a .tex file replayed into an OpenGL texture.
//
// The texture is created once while loading and lives until shutdown; it is uploaded with
// linear filtering, repeat wrapping and format BGRA, and left unbound. Needs the engine's GL
// context.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/texture.h"

// Created only by GenerateTexture, released only by FreeGeneratedTexture.
struct GeneratedTexture {
  bool mipmapped = false;          // uploaded with a full mipmap chain (GLU)
  TextureImage image;              // size x size pixels, blue, green, red, 0
  uint32_t glName = 0;
  std::vector<uint8_t> pixelCopy;  // owns image.pixels until FreeGeneratedTexture
};

// Replays fileName on size x size layers and uploads layer 4. A missing or short file, or a
// refused one, throws IoError; the half-built object is freed on the way out.
GeneratedTexture* GenerateTexture(const char* fileName, int32_t size, int32_t components,
                                  bool mipmapped);

// The coder mode's reload: replays fileName again and uploads it under the texture's own GL
// name. False with Error (the IoError's text, naming the file) and the texture untouched.
bool RegenerateTexture(GeneratedTexture* texture, const char* fileName, std::string* error);

// Deletes the GL texture and releases the object with its pixel copy. Accepts null.
void FreeGeneratedTexture(GeneratedTexture* texture);
