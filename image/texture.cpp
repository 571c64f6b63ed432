// texture.cpp — decoding, alpha editing and uploading of texture objects.
#include "image/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <memory>

#include "engine/fatal_error.h"
#include "engine/io_error.h"
#include "image/hwl_decode.h"

namespace {
// GL 1.2's pixel format for memory order blue, green, red, alpha.
constexpr GLenum BgraFormat = 0x80E1;

// Pixels the alpha loops may touch. A null pointer or a width or height of 0 or less gives 0, so
// SetAlpha and CopyAlpha then do nothing. The width is widened before multiplying because 65536 x
// 65536 would not fit in 32 bits.
int64_t PixelCount(const TextureImage& image) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return 0;
  return int64_t(image.width) * image.height;
}

// Parameters and pixels of the texture bound to GL_TEXTURE_2D.
void SendBoundTexture(const TextureObject& texture) {
  // GL's default minifying filter reads mipmaps, and a texture with only level 0 would then count
  // as incomplete, so this must be set for the branch without mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  const TextureImage& image = texture.image;
  if (texture.mipmapped)
    gluBuild2DMipmaps(GL_TEXTURE_2D, image.components, image.width, image.height, BgraFormat,
                      GL_UNSIGNED_BYTE, image.pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, image.components, image.width, image.height, 0, BgraFormat,
                 GL_UNSIGNED_BYTE, image.pixels);
}

// The pixel copy always has 4 bytes per pixel; a grey picture's one byte becomes blue, green
// and red, with alpha 0 like a decoded colour picture.
std::vector<uint8_t> ExpandGrey(const std::vector<uint8_t>& grey) {
  // The vector starts zeroed, which supplies the alpha: a grey byte 200 becomes 200, 200, 200, 0.
  std::vector<uint8_t> pixels(grey.size() * 4);
  for (size_t i = 0; i < grey.size(); ++i) {
    pixels[4 * i + 0] = grey[i];
    pixels[4 * i + 1] = grey[i];
    pixels[4 * i + 2] = grey[i];
  }
  return pixels;
}
}  // namespace

DecodedPicture DecodePicture(const char* fileName, HwlDecodeBuffers* buffers) {
  DecodedPicture picture;
  std::vector<uint8_t> decoded;
  try {
    picture.decodable = DecodeHwlFile(fileName, &decoded, &picture.header, true, nullptr, buffers);
  } catch (const IoError& error) {
    picture.ioFailed = true;
    picture.ioText = IoErrorFor(fileName, error).what();
    return picture;
  }
  // A colour buffer is moved, not copied; an undecodable picture keeps Pixels empty.
  if (picture.decodable)
    picture.pixels = picture.header.bitsPerPixel == HwlGreyBits ? ExpandGrey(decoded)
                                                                : std::move(decoded);
  return picture;
}

TextureObject* CreateTextureObject(DecodedPicture picture, int32_t components, bool mipmapped) {
  // Tested first because a failed read also leaves Decodable false, and would otherwise end in the
  // fatal error instead of an IoError.
  if (picture.ioFailed) throw IoError(picture.ioText);
  if (!picture.decodable || picture.header.height == 0)
    FatalError("vlmTexture", "Could not load Texture");
  auto texture = std::make_unique<TextureObject>();
  texture->header = picture.header;
  texture->pixelCopy = std::move(picture.pixels);
  texture->image.width = texture->header.width;
  texture->image.height = texture->header.height;
  texture->image.components = components;
  // Taken after the move, since it points into the object's own vector. Anything that resizes or
  // replaces PixelCopy must set it again.
  texture->image.pixels = texture->pixelCopy.data();
  texture->mipmapped = mipmapped;
  return texture.release();
}

TextureObject* CreateTexture(DecodedPicture picture, int32_t components, bool mipmapped) {
  // Failures surface here, before a GL name has been generated.
  TextureObject* texture = CreateTextureObject(std::move(picture), components, mipmapped);
  glGenTextures(1, &texture->glName);
  glBindTexture(GL_TEXTURE_2D, texture->glName);
  SendBoundTexture(*texture);
  return texture;
}

TextureObject* LoadTexture(const char* fileName, int32_t components, bool mipmapped) {
  return CreateTexture(DecodePicture(fileName), components, mipmapped);
}

void SetAlpha(TextureImage image, uint8_t alpha) {
  const int64_t count = PixelCount(image);
  for (int64_t i = 0; i < count; ++i) image.pixels[4 * i + 3] = alpha;
}

void CopyAlpha(TextureImage target, TextureImage source) {
  // Pixels pair up by running index, not by row and column: between a 4 x 4 and an 8 x 2 picture,
  // pixel 5 is row 1, column 1 in one and row 0, column 5 in the other.
  const int64_t count = std::min(PixelCount(target), PixelCount(source));
  for (int64_t i = 0; i < count; ++i) target.pixels[4 * i + 3] = source.pixels[4 * i];
}

void UploadTexture(TextureObject* texture) {
  // GL ignores the name 0, so this also serves an object fresh from CreateTextureObject.
  glDeleteTextures(1, &texture->glName);
  glGenTextures(1, &texture->glName);
  glBindTexture(GL_TEXTURE_2D, texture->glName);
  SendBoundTexture(*texture);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Both refusals return before the first write to Texture. Success changes only memory; GL shows
// the old picture until ReuploadTexture.
bool ReplaceTexturePicture(TextureObject* texture, DecodedPicture picture,
                           const std::string& fileName, std::string* error) {
  if (picture.ioFailed) {
    *error = picture.ioText;
    return false;
  }
  if (!picture.decodable || picture.header.height == 0) {
    *error = fileName + ": Could not load Texture";
    return false;
  }
  texture->header = picture.header;
  texture->pixelCopy = std::move(picture.pixels);
  texture->image.width = texture->header.width;
  texture->image.height = texture->header.height;
  // The old buffer is gone after the move, so TextureImage values copied earlier must not be used
  // any more.
  texture->image.pixels = texture->pixelCopy.data();
  return true;
}

void ReuploadTexture(TextureObject* texture) {
  glBindTexture(GL_TEXTURE_2D, texture->glName);
  // Specifies the image anew under the same name, so the new picture may differ in size.
  SendBoundTexture(*texture);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void FreeTexture(TextureObject* texture) {
  if (!texture) return;
  glDeleteTextures(1, &texture->glName);
  delete texture;
}
