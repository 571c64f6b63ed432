// picture_file.h — pictures in and out of the hwl tool: anything stb_image reads, PNG written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Width x height pixels of 3 bytes: red, green, blue.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  size_t translucentPixels = 0;  // pixels whose alpha in the file was below 255 (dropped)
};

// Reads PNG, JPEG, BMP, TGA, ... False, with the reason in Problem, when the file holds no
// picture it can read; throws IoError ("File not found") when the file cannot be read.
bool LoadRgbPicture(const std::string& path, RgbPicture* picture, std::string* problem);

// PNG bytes of Width x Height pixels of Channels bytes (1 grey, 3 RGB).
std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height, int channels);

// Writes Bytes to Path through a temporary file in the same folder, so Path is either the
// whole new content or left as it was. False, with the reason in Problem, on failure.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* problem);
