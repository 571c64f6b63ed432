// picture.h — an 8-bit picture in memory (grey, RGB or RGBA) and its PNG files: what the
// asset tools draw into before the HWL encoder takes over.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int width = 0, height = 0, channels = 0;  // channels 1 (grey), 3 (RGB) or 4 (RGBA)
  std::vector<uint8_t> pixels;              // row by row, top row first
};

void PictureCreate(Picture& p, int width, int height, int channels);
inline uint8_t* PicturePixel(Picture& p, int x, int y) {
  return &p.pixels[(static_cast<size_t>(y) * p.width + x) * p.channels];
}
inline const uint8_t* PicturePixel(const Picture& p, int x, int y) {
  return &p.pixels[(static_cast<size_t>(y) * p.width + x) * p.channels];
}

// Both return an error or "". PictureRead keeps the file's own channel count unless channels
// asks for another (1, 3 or 4), which the reader converts to.
std::string PictureRead(const std::string& path, Picture& out, int channels = 0);
std::string PictureWrite(const std::string& path, const Picture& p);
