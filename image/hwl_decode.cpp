// hwl_decode.cpp — dequantise, inverse wavelet, colour, bytes.
#include "image/hwl_decode.h"

#include <algorithm>
#include <new>

#include "image/hwl_transform.h"

namespace {
// Turns HWL coefficient planes into pixel bytes through one shared decoder, DecodeWith, which asks
// a callback to fill each plane. The entry points differ in where that callback gets its data:
// compressed streams located in a file's body, or planes that were already read. Each plane is
// dequantised and inverse transformed on its own, and the planes are combined into grey or colour
// pixels only at the end. A refusal is returned as false, with its reason in the caller's string
// if there is one.
bool Fail(std::string* problem, const std::string& text) {
  if (problem) *problem = text;
  return false;
}

std::string TooLarge(const HwlHeader& header) {
  return "picture of " + std::to_string(header.width) + "x" + std::to_string(header.height) +
         " cannot be allocated";
}

// Working memory comes from Buffers, which a caller decoding picture after picture keeps:
// touching fresh pages costs more than decoding into warm ones.
template <class T>
T* Sized(HwlBuffer<T>& buffer, size_t count) {
  // The buffer only grows: after a 256x256 picture (65536 elements) a 64x64 one reuses the same
  // block and needs its first 4096. Old contents are not cleared, so the caller must fill what it
  // reads.
  if (buffer.size < count) {
    buffer.data.reset();
    buffer.data.reset(new T[count]);
    buffer.size = count;
  }
  return buffer.data.get();
}

// Decodes a picture whose coefficient planes come from FillPlane(p, plane). The pixels are
// written last, after every step that can fail, so a failure leaves them untouched.
template <class FillPlane>
bool DecodeWith(const HwlHeader& header, const double (*scales)[HwlScaleTableSize],
                FillPlane fillPlane, std::vector<uint8_t>* pixels, bool allocate,
                std::string* problem, HwlDecodeBuffers* buffers) {
  // Checked first because every size below is derived from the header's fields.
  const std::string headerProblem = HwlHeaderProblem(header);
  if (!headerProblem.empty()) return Fail(problem, headerProblem);
  const int width = header.width, height = header.height, levels = header.levels;
  const size_t count = size_t(width) * height;
  const int planeCount = HwlPlaneCount(header);
  const size_t bytes = HwlPixelBytes(header);
  // A caller's own buffer may be larger than the picture and keeps its size; only a smaller one is
  // refused.
  if (!allocate && pixels->size() < bytes) return Fail(problem, "pixel buffer too small");
  HwlDecodeBuffers local;
  if (!buffers) buffers = &local;
  try {
    double* work[3] = {};
    int32_t* coefficients = Sized(buffers->coefficients, count);
    double* scratch = Sized(buffers->scratch, count);
    // Planes are handled one at a time, so they share coefficients and scratch. Each needs its own
    // work plane, since the colour conversion reads all three together; a grey picture sizes just
    // one.
    for (int p = 0; p < planeCount; ++p) {
      // The callback has the reason for its failure, so none is set here.
      if (!fillPlane(p, coefficients)) return false;
      work[p] = Sized(buffers->planes[p], count);
      DequantisePlane(coefficients, work[p], width, height, levels, scales[p]);
      // Input and output are the same plane; scratch is the separate working space.
      InverseWavelet(work[p], work[p], width, height, width, height, levels, scratch);
    }
    // Inside the try, so a failed allocation of the pixels also becomes a refusal, and a resize
    // that throws leaves the vector as it was.
    if (allocate) pixels->resize(bytes);
    if (planeCount == 1) {
      PlaneToGrey(work[0], pixels->data(), count);
    } else {
      HwlYuvToPixels(work[0], work[1], work[2], pixels->data(), count);
    }
  } catch (const std::bad_alloc&) {
    return Fail(problem, TooLarge(header));
  }
  return true;
}

bool DecodeBody(const HwlHeader& header, const uint8_t* body, size_t size,
                std::vector<uint8_t>* pixels, bool allocate, std::string* problem,
                HwlDecodeBuffers* buffers) {
  HwlBodyStreams streams;
  // Locating the streams comes before any plane is allocated, so a body refused here costs no
  // decoding memory.
  if (!HwlLocateStreams(header, body, size, &streams, problem)) return false;
  auto fill = [&](int p, int32_t* plane) {
    return HwlDecodeStream(header, streams, p, plane, problem);
  };
  return DecodeWith(header, streams.scales, fill, pixels, allocate, problem, buffers);
}
}  // namespace

// A 256x256 picture takes 65536 bytes in grey and 262144 in colour, at 4 bytes per pixel; any
// other depth gives 0. The cast makes the multiplication run in size_t.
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
    // A longer plane is accepted, and only its first count values are copied.
    if (planes.coefficients[p].size() < count)
      return Fail(problem, "plane " + std::to_string(p) + " is smaller than the picture");
    std::copy(planes.coefficients[p].begin(), planes.coefficients[p].begin() + long(count),
              plane);
    return true;
  };
  return DecodeWith(header, planes.scales, fill, pixels, true, problem, nullptr);
}

bool DecodeHwlFile(const char* fileName, std::vector<uint8_t>* pixels, HwlHeader* header,
                   bool allocate, std::string* problem, HwlDecodeBuffers* buffers) {
  std::vector<uint8_t> body;
  if (!ReadHwlFileBody(fileName, header, &body, problem)) return false;
  return DecodeBody(*header, body.data(), body.size(), pixels, allocate, problem, buffers);
}

bool DecodeHwlBytes(const uint8_t* data, size_t size, std::vector<uint8_t>* pixels,
                    HwlHeader* header, std::string* problem) {
  // The same text as the IoError for a short file, so both ways of reading report the same
  // problem.
  if (size < size_t(HwlHeaderSize)) return Fail(problem, "Read past end of file");
  *header = HwlParseHeader(data);
  return DecodeBody(*header, data + HwlHeaderSize, size - HwlHeaderSize, pixels, true, problem,
                    nullptr);
}
