// texture.h — pictures from HWL files as OpenGL textures, with their pixel copy.
//
// A texture object keeps its picture in memory (4 bytes per pixel, memory order blue, green,
// red, alpha) so an alpha channel can be built from a picture, its own or another one's, and
// uploaded again. Scenes only bind glName. Every routine needs the engine's GL context.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/hwl_decode.h"
#include "image/hwl_format.h"

// A descriptor of a pixel copy, handed by value to the alpha operations.
struct TextureImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;      // what GL keeps: 3 (RGB) or 4 (RGBA); the copy is always 4 bytes
  uint8_t* pixels = nullptr;   // width x height pixels, row by row, blue, green, red, alpha
};

// Created only by LoadTexture, released only by FreeTexture.
struct TextureObject {
  HwlHeader header;            // of the file the picture came from
  bool mipmapped = false;      // uploaded with a full mipmap chain (GLU)
  TextureImage image;
  uint32_t glName = 0;
  std::vector<uint8_t> pixelCopy;  // owns image.pixels until FreeTexture
};

// Decodes the file into the pixel copy (alpha 0; a grey picture becomes blue = green = red)
// and uploads it: linear filtering (also when mipmapped), repeat wrapping, format BGRA. The new
// texture is left bound. A missing or short file throws IoError; a picture that cannot be
// decoded is fatal: "vlmTexture", "Could not load Texture".
TextureObject* LoadTexture(const char* fileName, int32_t components, bool mipmapped);

// LoadTexture in two halves, so pictures can be decoded on other threads while the GL thread
// uploads them in its own order. DecodePicture needs no GL, touches no global state and
// throws nothing for a bad file: the outcome is kept until CreateTexture reports it, so the
// failure surfaces where and when LoadTexture would have raised it.
struct DecodedPicture {
  HwlHeader header;
  bool decodable = false;
  std::vector<uint8_t> pixels;  // the pixel copy, 4 bytes per pixel
  bool ioFailed = false;        // the file could not be read: ioText says why, naming it
  std::string ioText;
};
// Buffers: the decoder's working memory, kept by a caller that decodes many pictures.
DecodedPicture DecodePicture(const char* fileName, HwlDecodeBuffers* buffers = nullptr);
// Throws IoError for a picture whose file could not be read, is fatal for one that cannot be
// decoded, and otherwise uploads it as LoadTexture does.
TextureObject* CreateTexture(DecodedPicture picture, int32_t components, bool mipmapped);
// CreateTexture without the upload (glName stays 0), with the same failures: for a picture
// whose alpha is built before its first upload (UploadTexture), which spares the driver a
// texture it would fill and delete again.
TextureObject* CreateTextureObject(DecodedPicture picture, int32_t components, bool mipmapped);

// Sets the alpha byte of every pixel of the copy; GL sees it at the next upload.
void SetAlpha(TextureImage image, uint8_t alpha);

// Target's alpha takes Source's blue, pixel by pixel. Source may be Target (alpha becomes
// the picture's own blue). Only the pixels both pictures have are copied.
void CopyAlpha(TextureImage target, TextureImage source);

// Uploads the pixel copy under a new GL name (the old one is deleted first) and leaves no
// texture bound.
void UploadTexture(TextureObject* texture);

// A reload: Texture takes Picture's pixels and header but keeps its GL name, components and
// mipmapping. False with Error, the text loading would have ended with ("FILE: File not found",
// "FILE: Could not load Texture"), and Texture untouched.
bool ReplaceTexturePicture(TextureObject* texture, DecodedPicture picture,
                           const std::string& fileName, std::string* error);
// Uploads the pixel copy again under the texture's own GL name, so every scene that binds the
// name shows the new picture; leaves no texture bound.
void ReuploadTexture(TextureObject* texture);

// Deletes the GL texture and releases the object and its pixel copy. Accepts null.
void FreeTexture(TextureObject* texture);
