// hwl_decode.h — an HWL file to pixels: the one entry point the loader uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/hwl_format.h"

// Bytes of the decoded picture: one per pixel for grey, four (blue, green, red, 0) for
// colour, none for any other depth.
size_t HwlPixelBytes(const HwlHeader& header);

// Dequantises, inverts the wavelet and converts the planes into Pixels, sized to
// HwlPixelBytes. False, with the reason in Problem, when the header is not decodable, a plane
// is smaller than the picture or the working planes cannot be allocated; Pixels is then
// untouched.
bool DecodeHwlPlanes(const HwlHeader& header, const HwlPlanes& planes,
                     std::vector<uint8_t>* pixels, std::string* problem = nullptr);

// Working memory of the decoder (coefficients, a scratch plane, one plane per channel),
// grown as pictures need and kept by a caller that decodes picture after picture.
// Taken uninitialised: every element is written before it is read.
template <class T>
struct HwlBuffer {
  std::unique_ptr<T[]> data;
  size_t size = 0;
};
struct HwlDecodeBuffers {
  HwlBuffer<int32_t> coefficients;
  HwlBuffer<double> scratch;
  HwlBuffer<double> planes[3];
};

// Reads and decodes a file. Header is always filled from the file. With Allocate the pixel
// buffer is sized to the picture; without it the caller's buffer is used when it is large
// enough. False, with the reason in Problem, for a picture that cannot be decoded (a depth
// other than 8 or 24, a bad size or level count, a malformed stream, too large to allocate);
// the buffer is then untouched. Throws IoError when the file is missing or short.
// Buffers, when given, is used for the working memory instead of fresh allocations.
bool DecodeHwlFile(const char* fileName, std::vector<uint8_t>* pixels, HwlHeader* header,
                   bool allocate, std::string* problem = nullptr,
                   HwlDecodeBuffers* buffers = nullptr);

// The same from a whole file held in memory. A short buffer is a failure, not an exception.
bool DecodeHwlBytes(const uint8_t* data, size_t size, std::vector<uint8_t>* pixels,
                    HwlHeader* header, std::string* problem = nullptr);
