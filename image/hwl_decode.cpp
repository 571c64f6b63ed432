// hwl_decode.cpp — dequantise, inverse wavelet, colour, bytes.
#include "image/hwl_decode.h"

#include <algorithm>
#include <memory>
#include <new>

#include "image/hwl_transform.h"

namespace {
bool Fail(std::string* problem, const std::string& text) {
  if (problem) *problem = text;
  return false;
}

std::string TooLarge(const HwlHeader& header) {
  return "picture of " + std::to_string(header.width) + "x" + std::to_string(header.height) +
         " cannot be allocated";
}

// Working memory is taken uninitialised: every element is written before it is read, and
// zeroing megabytes that are overwritten at once only costs page faults.
template <class T>
std::unique_ptr<T[]> Uninitialised(size_t count) {
  return std::unique_ptr<T[]>(new T[count]);
}

// Decodes a picture whose coefficient planes come from FillPlane(p, plane). The pixels are
// written last, after every step that can fail, so a failure leaves them untouched.
template <class FillPlane>
bool DecodeWith(const HwlHeader& header, const double (*scales)[HwlScaleTableSize],
                FillPlane fillPlane, std::vector<uint8_t>* pixels, bool allocate,
                std::string* problem) {
  const std::string headerProblem = HwlHeaderProblem(header);
  if (!headerProblem.empty()) return Fail(problem, headerProblem);
  const int width = header.width, height = header.height, levels = header.levels;
  const size_t count = size_t(width) * height;
  const int planeCount = HwlPlaneCount(header);
  const size_t bytes = HwlPixelBytes(header);
  if (!allocate && pixels->size() < bytes) return Fail(problem, "pixel buffer too small");
  try {
    std::unique_ptr<double[]> work[3];
    {
      std::unique_ptr<int32_t[]> coefficients = Uninitialised<int32_t>(count);
      std::unique_ptr<double[]> scratch = Uninitialised<double>(count);
      for (int p = 0; p < planeCount; ++p) {
        if (!fillPlane(p, coefficients.get())) return false;
        work[p] = Uninitialised<double>(count);
        DequantisePlane(coefficients.get(), work[p].get(), width, height, levels, scales[p]);
        InverseWavelet(work[p].get(), work[p].get(), width, height, width, height, levels,
                       scratch.get());
      }
    }
    if (allocate) pixels->resize(bytes);
    if (planeCount == 1) {
      PlaneToGrey(work[0].get(), pixels->data(), count);
    } else {
      HwlYuvToPixels(work[0].get(), work[1].get(), work[2].get(), pixels->data(), count);
    }
  } catch (const std::bad_alloc&) {
    return Fail(problem, TooLarge(header));
  }
  return true;
}

bool DecodeBody(const HwlHeader& header, const uint8_t* body, size_t size,
                std::vector<uint8_t>* pixels, bool allocate, std::string* problem) {
  HwlBodyStreams streams;
  if (!HwlLocateStreams(header, body, size, &streams, problem)) return false;
  auto fill = [&](int p, int32_t* plane) {
    return HwlDecodeStream(header, streams, p, plane, problem);
  };
  return DecodeWith(header, streams.scales, fill, pixels, allocate, problem);
}
}  // namespace

size_t HwlPixelBytes(const HwlHeader& header) {
  const size_t count = size_t(header.width) * header.height;
  if (header.bitsPerPixel == HwlGreyBits) return count;
  if (header.bitsPerPixel == HwlColourBits) return count * 4;
  return 0;
}

bool DecodeHwlPlanes(const HwlHeader& header, const HwlPlanes& planes,
                     std::vector<uint8_t>* pixels, std::string* problem) {
  const size_t count = size_t(header.width) * header.height;
  auto fill = [&](int p, int32_t* plane) {
    if (planes.coefficients[p].size() < count)
      return Fail(problem, "plane " + std::to_string(p) + " is smaller than the picture");
    std::copy(planes.coefficients[p].begin(), planes.coefficients[p].begin() + long(count),
              plane);
    return true;
  };
  return DecodeWith(header, planes.scales, fill, pixels, true, problem);
}

bool DecodeHwlFile(const char* fileName, std::vector<uint8_t>* pixels, HwlHeader* header,
                   bool allocate, std::string* problem) {
  std::vector<uint8_t> body;
  if (!ReadHwlFileBody(fileName, header, &body, problem)) return false;
  return DecodeBody(*header, body.data(), body.size(), pixels, allocate, problem);
}

bool DecodeHwlBytes(const uint8_t* data, size_t size, std::vector<uint8_t>* pixels,
                    HwlHeader* header, std::string* problem) {
  if (size < size_t(HwlHeaderSize)) return Fail(problem, "Read past end of file");
  *header = HwlParseHeader(data);
  return DecodeBody(*header, data + HwlHeaderSize, size - HwlHeaderSize, pixels, true, problem);
}
