// hwl_read.cpp — header, body and plane-stream decoding of HWL files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <new>

#include "engine/io_error.h"
#include "image/hwl_format.h"
#include "image/hwl_stream.h"

namespace {
constexpr const char* FileNotFound = "File not found";
// Used in two ways: as the IoError text when a file or stream ends early, and as the returned
// problem when HwlLocateStreams is given too short a buffer.
constexpr const char* ReadPastEnd = "Read past end of file";
// Bodies are read in slices so a header that announces gigabytes costs nothing until the
// bytes are really there.
constexpr size_t ReadSlice = size_t(1) << 20;

// Assembles the bytes by shifts, so the result does not depend on the machine's byte order or on
// alignment: 10 02 00 00 (hex) gives 0x210 = 528. Each byte is widened to unsigned first, because
// shifting a promoted int left by 24 could reach its sign bit.
uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreU32(uint32_t v, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Collects the bytes from the most significant down, then copies the bit pattern; memcpy does this
// without breaking the aliasing rules. It relies on double having the file's 64-bit format.
double LoadDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Returns false so that a check can report and leave in one statement; a null problem just drops
// the text.
bool Fail(std::string* problem, const std::string& text) {
  if (problem) *problem = text;
  return false;
}

// Both sizes round up to whole bytes: 5 symbols take 2 bytes, and 3 values of 5 bits (15 bits)
// also take 2. Widening to 64 bits first keeps counts near the 32-bit limit from wrapping.
uint64_t SymbolBytes(uint32_t symbolCount) { return (uint64_t(symbolCount) + 3) / 4; }
uint64_t ValueBytes(uint32_t valueCount, int valueBits) {
  return (uint64_t(valueCount) * uint64_t(valueBits) + 7) / 8;
}

std::string OpenFailureText(int error) {
  if (error == ENOENT || error == ENOTDIR) return FileNotFound;
  if (error == EACCES || error == EPERM) return "File access denied";
  return std::strerror(error);
}

// Closes the file on every way out of a reader, including when IoError is thrown. A copy would
// close the same file twice, so keep one per open file.
struct FileCloser {
  std::FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

std::FILE* OpenForReading(const char* fileName) {
  std::FILE* file = std::fopen(fileName, "rb");
  // errno is read straight after fopen, before another library call can change it.
  if (!file) throw IoError(OpenFailureText(errno));
  return file;
}

// A read error and an early end both show up as a short count, so both give the same message.
void ReadExactly(std::FILE* file, uint8_t* bytes, size_t count) {
  if (std::fread(bytes, 1, count, file) != count) throw IoError(ReadPastEnd);
}

HwlHeader ReadHeaderFrom(std::FILE* file) {
  uint8_t bytes[HwlHeaderSize];
  ReadExactly(file, bytes, sizeof bytes);
  return HwlParseHeader(bytes);
}

// Reads Count bytes through Read (which returns how many it got), a slice at a time.
template <class ReadFn>
std::vector<uint8_t> ReadBody(uint64_t count, ReadFn read) {
  std::vector<uint8_t> body;
  // A count of 2.5 MiB is read as 1, 1 and 0.5 MiB. The resize may move the buffer, so the write
  // position is worked out afresh from data() on each turn.
  while (body.size() < count) {
    size_t slice = size_t(std::min<uint64_t>(count - body.size(), ReadSlice));
    size_t old = body.size();
    body.resize(old + slice);
    if (read(body.data() + old, slice) != slice) throw IoError(ReadPastEnd);
  }
  return body;
}
}  // namespace

// Only unpacks and accepts any values, so HwlHeaderProblem must pass before the fields are used as
// sizes or shifts. The three symbol counts fill bytes 9 to 20, the value counts 21 to 32 and the
// widths 33 to 35.
HwlHeader HwlParseHeader(const uint8_t bytes[HwlHeaderSize]) {
  HwlHeader header;
  std::memcpy(header.magic, bytes, 3);
  header.width = uint16_t(bytes[3] | bytes[4] << 8);
  header.height = uint16_t(bytes[5] | bytes[6] << 8);
  header.bitsPerPixel = bytes[7];
  header.levels = bytes[8];
  for (int p = 0; p < 3; ++p) {
    header.symbolCount[p] = LoadU32(bytes + 9 + 4 * p);
    header.valueCount[p] = LoadU32(bytes + 21 + 4 * p);
    header.valueBits[p] = bytes[33 + p];
  }
  return header;
}

// The mirror of HwlParseHeader; the offsets in the two must change together.
void HwlStoreHeader(const HwlHeader& header, uint8_t bytes[HwlHeaderSize]) {
  std::memcpy(bytes, header.magic, 3);
  bytes[3] = uint8_t(header.width);
  bytes[4] = uint8_t(header.width >> 8);
  bytes[5] = uint8_t(header.height);
  bytes[6] = uint8_t(header.height >> 8);
  bytes[7] = header.bitsPerPixel;
  bytes[8] = header.levels;
  for (int p = 0; p < 3; ++p) {
    StoreU32(header.symbolCount[p], bytes + 9 + 4 * p);
    StoreU32(header.valueCount[p], bytes + 21 + 4 * p);
    bytes[33 + p] = header.valueBits[p];
  }
}

// The order of the checks matters: levels is limited before it is used as a shift below, since a
// raw byte of up to 255 would shift past 32 bits. With levels 4 the unit is 32, so 640x480 passes
// and 640x360 does not.
std::string HwlHeaderProblem(const HwlHeader& header) {
  const int bits = header.bitsPerPixel;
  if (bits != HwlGreyBits && bits != HwlColourBits)
    return "bitsPerPixel " + std::to_string(bits) + " is neither 8 nor 24";
  const std::string size = std::to_string(header.width) + "x" + std::to_string(header.height);
  if (header.width == 0 || header.height == 0) return "size " + size + " is empty";
  if (header.levels > HwlMaxLevels)
    return "levels " + std::to_string(header.levels) + " above " + std::to_string(HwlMaxLevels);
  // Every level region must halve exactly, down to the approximation band.
  const uint32_t unit = uint32_t(1) << (header.levels + 1);
  if (header.width % unit != 0 || header.height % unit != 0)
    return "size " + size + " is not a multiple of " + std::to_string(unit) + " (levels " +
           std::to_string(header.levels) + ")";
  for (int p = 0; p < HwlPlaneCount(header); ++p) {
    if (header.valueBits[p] < 1 || header.valueBits[p] > 8)
      return "valueBits[" + std::to_string(p) + "] " + std::to_string(header.valueBits[p]) +
             " outside 1..8";
  }
  return "";
}

// Summed in 64 bits because the counts in a header can announce more than 4 GiB. A grey header
// with levels 4, 10 symbols and 5 values of 8 bits gives 48 + 3 + 5 = 56 bytes.
uint64_t HwlBodySize(const HwlHeader& header) {
  const int planes = HwlPlaneCount(header);
  uint64_t size = uint64_t(planes) * 8 * (uint64_t(header.levels) + 2);
  for (int p = 0; p < planes; ++p)
    size += SymbolBytes(header.symbolCount[p]) +
            ValueBytes(header.valueCount[p], header.valueBits[p]);
  return size;
}

// The pointers it stores lead into body, which must outlive streams. The header is checked first
// because the size sum and the shift below rely on its ranges; a body longer than needed is
// accepted.
bool HwlLocateStreams(const HwlHeader& header, const uint8_t* body, size_t size,
                      HwlBodyStreams* streams, std::string* problem) {
  const std::string headerProblem = HwlHeaderProblem(header);
  if (!headerProblem.empty()) return Fail(problem, headerProblem);
  if (size < HwlBodySize(header)) return Fail(problem, ReadPastEnd);
  const int planeCount = HwlPlaneCount(header);
  const int tableEntries = header.levels + 2;
  // For 640x480 this is 307200; with 8-bit values each symbol counts for 512, so 600 symbols are
  // just enough and 599 are refused.
  const uint64_t count = uint64_t(header.width) * header.height;
  for (int p = 0; p < planeCount; ++p) {
    // Each symbol stands for at most 2^(b+1) coefficients (a run takes two symbols for up to
    // 2^(b+2) zeros), so a stream too short to fill its plane is refused before any plane
    // is allocated.
    if (uint64_t(header.symbolCount[p]) << (header.valueBits[p] + 1) < count)
      return Fail(problem, "plane " + std::to_string(p) + " has too few symbols (" +
                               std::to_string(header.symbolCount[p]) + ") to fill " +
                               std::to_string(count) + " coefficients");
  }
  size_t at = 0;
  for (int p = 0; p < planeCount; ++p) {
    for (int i = 0; i < tableEntries; ++i, at += 8) streams->scales[p][i] = LoadDouble(body + at);
    // Clears the entries beyond this picture's bands, so a reused table keeps no scales from a
    // picture with more levels.
    for (int i = tableEntries; i < HwlScaleTableSize; ++i) streams->scales[p][i] = 0;
  }
  // Each plane's values directly follow its symbols, after all the scale tables. The casts to
  // size_t lose nothing, since the whole body was found to fit within size.
  for (int p = 0; p < planeCount; ++p) {
    streams->symbols[p] = body + at;
    at += size_t(SymbolBytes(header.symbolCount[p]));
    streams->values[p] = body + at;
    at += size_t(ValueBytes(header.valueCount[p], header.valueBits[p]));
  }
  return true;
}

bool HwlDecodeStream(const HwlHeader& header, const HwlBodyStreams& streams, int p,
                     int32_t* plane, std::string* problem) {
  // The text is gathered separately so that the plane number can be put in front of it.
  std::string streamProblem;
  if (HwlDecodePlaneStream(streams.symbols[p], header.symbolCount[p], streams.values[p],
                           header.valueCount[p], header.valueBits[p], plane,
                           size_t(header.width) * header.height, &streamProblem))
    return true;
  return Fail(problem, "plane " + std::to_string(p) + ": " + streamProblem);
}

bool HwlParseBody(const HwlHeader& header, const uint8_t* body, size_t size, HwlPlanes* planes,
                  std::string* problem) {
  HwlBodyStreams streams;
  if (!HwlLocateStreams(header, body, size, &streams, problem)) return false;
  // Copies all three tables as one run of doubles; for grey the last two are the zeros that
  // streams started with. From here on a failure can leave planes partly updated, so callers
  // should use them only after true.
  std::copy(&streams.scales[0][0], &streams.scales[0][0] + 3 * HwlScaleTableSize,
            &planes->scales[0][0]);
  try {
    for (int p = 0; p < HwlPlaneCount(header); ++p) {
      std::vector<int32_t>& plane = planes->coefficients[p];
      // The size comes from the header, but HwlLocateStreams has already made sure that the stream
      // could fill it, so a tiny file cannot demand a huge plane.
      plane.resize(size_t(header.width) * header.height);
      if (!HwlDecodeStream(header, streams, p, plane.data(), problem)) return false;
    }
  } catch (const std::bad_alloc&) {
    return Fail(problem, "planes of " + std::to_string(header.width) + "x" +
                             std::to_string(header.height) + " cannot be allocated");
  }
  return true;
}

HwlHeader ReadHwlHeader(const char* fileName) {
  FileCloser closer{OpenForReading(fileName)};
  return ReadHeaderFrom(closer.file);
}

bool ReadHwlFileBody(const char* fileName, HwlHeader* header, std::vector<uint8_t>* body,
                     std::string* problem) {
  FileCloser closer{OpenForReading(fileName)};
  *header = ReadHeaderFrom(closer.file);
  const std::string headerProblem = HwlHeaderProblem(*header);
  // The header is already stored at this point, so the caller can look at it even when the picture
  // is refused.
  if (!headerProblem.empty()) return Fail(problem, headerProblem);
  *body = ReadBody(HwlBodySize(*header), [&](uint8_t* to, size_t n) {
    return std::fread(to, 1, n, closer.file);
  });
  return true;
}

bool ReadHwlPlanes(const char* fileName, HwlHeader* header, HwlPlanes* planes,
                   std::string* problem) {
  // The raw bytes are needed only during parsing: HwlParseBody copies the scales and decodes the
  // coefficients into planes, so nothing points into body afterwards.
  std::vector<uint8_t> body;
  if (!ReadHwlFileBody(fileName, header, &body, problem)) return false;
  return HwlParseBody(*header, body.data(), body.size(), planes, problem);
}

bool ReadHwlStreamPlanes(std::istream& stream, HwlHeader* header, HwlPlanes* planes,
                         std::string* problem) {
  // gcount gives the bytes really received, which is the count that ReadBody compares with its
  // request to detect an early end.
  auto read = [&](uint8_t* to, size_t n) {
    stream.read(reinterpret_cast<char*>(to), std::streamsize(n));
    return size_t(stream.gcount());
  };
  uint8_t bytes[HwlHeaderSize];
  if (read(bytes, sizeof bytes) != sizeof bytes) throw IoError(ReadPastEnd);
  *header = HwlParseHeader(bytes);
  const std::string headerProblem = HwlHeaderProblem(*header);
  if (!headerProblem.empty()) return Fail(problem, headerProblem);
  // ReadBody asks for no more than the announced size, so the stream is left just behind this
  // picture and whatever follows can be read next.
  std::vector<uint8_t> body = ReadBody(HwlBodySize(*header), read);
  return HwlParseBody(*header, body.data(), body.size(), planes, problem);
}
