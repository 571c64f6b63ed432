// picture.cpp — PNG in and out through the stb library that Debian ships.
#include "tools/captions/picture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>

// Sizes zero-filled pixel buffers and moves them to and from PNG files; reading goes through the
// same sizing step, and writing replaces its target only by renaming a finished temporary.
void PictureCreate(Picture& p, int width, int height, int channels) {
  p.width = width;
  p.height = height;
  p.channels = channels;
  p.pixels.assign(static_cast<size_t>(width) * height * channels, 0);
}

std::string PictureRead(const std::string& path, Picture& out, int channels) {
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, channels);
  if (!data) return path + ": " + stbi_failure_reason();
  // stb reports the file's own channel count in n even when it converts, so the buffer length must
  // follow the requested count: a grey file read with channels 3 gives n 1 but three bytes per
  // pixel.
  int kept = channels ? channels : n;
  PictureCreate(out, w, h, kept);
  out.pixels.assign(data, data + static_cast<size_t>(w) * h * kept);
  stbi_image_free(data);
  return "";
}

std::string PictureWrite(const std::string& path, const Picture& p) {
  std::string temp = path + ".part";
  if (!stbi_write_png(temp.c_str(), p.width, p.height, p.channels, p.pixels.data(),
                      p.width * p.channels)) {
    std::remove(temp.c_str());
    return path + ": could not write the PNG";
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return path + ": could not write the PNG";
  }
  return "";
}
