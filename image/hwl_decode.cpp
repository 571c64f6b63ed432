// hwl_decode.cpp — dequantise, inverse wavelet, colour, bytes.
#include "image/hwl_decode.h"

#include <algorithm>
#include <new>

#include "image/hwl_transform.h"

namespace {
bool Fail(std::string* problem, const std::string& text) {
  if (problem) *problem = text;
  return false;
}

bool DecodeInto(const HwlHeader& header, const HwlPlanes& planes, std::vector<uint8_t>* pixels,
                bool allocate, std::string* problem) {
  const size_t bytes = HwlPixelBytes(header);
  try {
    std::vector<uint8_t> decoded(bytes);
    if (!DecodeHwlPlanes(header, planes, decoded.data(), problem)) return false;
    if (allocate) {
      pixels->swap(decoded);
    } else {
      if (pixels->size() < bytes) return Fail(problem, "pixel buffer too small");
      std::copy(decoded.begin(), decoded.end(), pixels->begin());
    }
  } catch (const std::bad_alloc&) {
    return Fail(problem, "picture of " + std::to_string(header.width) + "x" +
                             std::to_string(header.height) + " cannot be allocated");
  }
  return true;
}
}  // namespace

size_t HwlPixelBytes(const HwlHeader& header) {
  const size_t count = size_t(header.width) * header.height;
  if (header.bitsPerPixel == HwlGreyBits) return count;
  if (header.bitsPerPixel == HwlColourBits) return count * 4;
  return 0;
}

bool DecodeHwlPlanes(const HwlHeader& header, const HwlPlanes& planes, uint8_t* pixels,
                     std::string* problem) {
  const std::string headerProblem = HwlHeaderProblem(header);
  if (!headerProblem.empty()) return Fail(problem, headerProblem);
  const int width = header.width, height = header.height, levels = header.levels;
  const size_t count = size_t(width) * height;
  const int planeCount = HwlPlaneCount(header);
  for (int p = 0; p < planeCount; ++p) {
    if (planes.coefficients[p].size() < count)
      return Fail(problem, "plane " + std::to_string(p) + " is smaller than the picture");
  }
  try {
    // Each plane is dequantised and transformed back in place; colour then turns the Y, U, V
    // planes into R, G, B in place too.
    std::vector<double> work[3];
    for (int p = 0; p < planeCount; ++p) {
      work[p].resize(count);
      DequantisePlane(planes.coefficients[p].data(), work[p].data(), width, height, levels,
                      planes.scales[p]);
      InverseWavelet(work[p].data(), work[p].data(), width, height, width, height, levels);
    }
    if (planeCount == 1) {
      PlaneToGrey(work[0].data(), pixels, count);
    } else {
      YuvToRgb(work[0].data(), work[1].data(), work[2].data(), work[0].data(), work[1].data(),
               work[2].data(), count);
      PlanesToPixels(work[0].data(), work[1].data(), work[2].data(), pixels, count);
    }
  } catch (const std::bad_alloc&) {
    return Fail(problem, "planes of " + std::to_string(width) + "x" + std::to_string(height) +
                             " cannot be allocated");
  }
  return true;
}

bool DecodeHwlFile(const char* fileName, std::vector<uint8_t>* pixels, HwlHeader* header,
                   bool allocate, std::string* problem) {
  HwlPlanes planes;
  if (!ReadHwlPlanes(fileName, header, &planes, problem)) return false;
  return DecodeInto(*header, planes, pixels, allocate, problem);
}

bool DecodeHwlBytes(const uint8_t* data, size_t size, std::vector<uint8_t>* pixels,
                    HwlHeader* header, std::string* problem) {
  if (size < size_t(HwlHeaderSize)) return Fail(problem, "Read past end of file");
  *header = HwlParseHeader(data);
  const std::string headerProblem = HwlHeaderProblem(*header);
  if (!headerProblem.empty()) return Fail(problem, headerProblem);
  if (size - HwlHeaderSize < HwlBodySize(*header)) return Fail(problem, "Read past end of file");
  HwlPlanes planes;
  if (!HwlParseBody(*header, data + HwlHeaderSize, size - HwlHeaderSize, &planes, problem))
    return false;
  return DecodeInto(*header, planes, pixels, true, problem);
}
