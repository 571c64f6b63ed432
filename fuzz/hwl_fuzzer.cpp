// hwl_fuzzer.cpp — an HWL file through each of the three ways the program reads one: bytes in
// memory, a stream, and a file by name (the texture loader's way). Each must decode it to a
// buffer of the picture's size or refuse it with a reason, never touch memory outside its
// buffers, leave the caller's buffer alone on refusal, and all three must agree.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io_error.h"
#include "fuzz_support.h"
#include "image/hwl_decode.h"
#include "image/hwl_format.h"

namespace {
// Pictures above 256 x 256 pixels that pass every check before decoding are skipped: a few
// kilobytes of runs can announce millions of pixels, which cost a second or more each to
// decode under the sanitizers and exercise nothing a smaller picture does not.
constexpr uint64_t MaxDecodedPixels = uint64_t(1) << 16;

const std::vector<uint8_t> Untouched = {0xA5, 0x5A, 0xC3};

struct Outcome {
  bool decoded = false;
  std::string problem;
  std::vector<uint8_t> pixels;
};

// A refusal says why; a success fills exactly the picture's bytes.
void CheckOutcome(const char* path, const Outcome& outcome, const HwlHeader& header) {
  const std::string name = path;
  if (outcome.decoded) {
    FuzzCheck(outcome.pixels.size() == HwlPixelBytes(header), name + ": pixel buffer size");
  } else {
    FuzzCheck(!outcome.problem.empty(), name + ": refusal without a reason");
    FuzzCheck(outcome.pixels == Untouched, name + ": refusal changed the buffer");
  }
}

Outcome FromBytes(const uint8_t* data, size_t size, HwlHeader* header) {
  Outcome out;
  out.pixels = Untouched;
  out.decoded = DecodeHwlBytes(data, size, &out.pixels, header, &out.problem);
  CheckOutcome("bytes", out, *header);
  return out;
}

// The stream reader throws at a short stream where the bytes reader refuses.
Outcome FromStream(const uint8_t* data, size_t size, HwlHeader* header) {
  Outcome out;
  out.pixels = Untouched;
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  HwlPlanes planes;
  try {
    if (ReadHwlStreamPlanes(stream, header, &planes, &out.problem))
      out.decoded = DecodeHwlPlanes(*header, planes, &out.pixels, &out.problem);
  } catch (const IoError& error) {
    out.problem = error.what();
    FuzzCheck(out.problem == "Read past end of file", "stream: IoError " + out.problem);
  }
  CheckOutcome("stream", out, *header);
  return out;
}

Outcome FromFile(const uint8_t* data, size_t size, HwlHeader* header) {
  Outcome out;
  out.pixels = Untouched;
  const std::string path = FuzzMemoryFile(0, data, size);
  try {
    out.decoded = DecodeHwlFile(path.c_str(), &out.pixels, header, true, &out.problem);
  } catch (const IoError& error) {
    out.problem = error.what();
    FuzzCheck(out.problem == "Read past end of file", "file: IoError " + out.problem);
  }
  CheckOutcome("file", out, *header);
  if (out.decoded) {
    // Into the caller's buffer: the same pixels, nothing written past the picture.
    std::vector<uint8_t> own(out.pixels.size() + 1, 0xEE);
    FuzzCheck(DecodeHwlFile(path.c_str(), &own, header, false), "file: second decode");
    FuzzCheck(own.back() == 0xEE, "file: wrote past the picture");
    own.pop_back();
    FuzzCheck(own == out.pixels, "file: pixels differ in the caller's buffer");
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= size_t(HwlHeaderSize)) {
    // Large pictures still go through every check that refuses them before any allocation.
    const HwlHeader header = HwlParseHeader(data);
    HwlBodyStreams streams;
    if (uint64_t(header.width) * header.height > MaxDecodedPixels &&
        HwlLocateStreams(header, data + HwlHeaderSize, size - HwlHeaderSize, &streams))
      return 0;
  }
  HwlHeader fromBytes, fromStream, fromFile;
  const Outcome bytes = FromBytes(data, size, &fromBytes);
  const Outcome stream = FromStream(data, size, &fromStream);
  const Outcome file = FromFile(data, size, &fromFile);
  FuzzCheck(bytes.decoded == stream.decoded && bytes.decoded == file.decoded,
            "the readers disagree: bytes " + bytes.problem + " / stream " + stream.problem +
                " / file " + file.problem);
  if (bytes.decoded) {
    FuzzCheck(bytes.pixels == stream.pixels, "stream pixels differ");
    FuzzCheck(bytes.pixels == file.pixels, "file pixels differ");
  } else {
    FuzzCheck(bytes.problem == file.problem, "problems differ: " + bytes.problem + " / " + file.problem);
  }
  return 0;
}
