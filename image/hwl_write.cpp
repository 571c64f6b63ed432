// hwl_write.cpp — the HWL writer, to a stream or a file.
#include "image/hwl_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "engine/io_error.h"
#include "image/hwl_format.h"
#include "image/hwl_stream.h"

namespace {
// The bits are copied into an integer and taken apart by shifts, so the bytes come out lowest
// first whatever the machine's own byte order: 1.0, whose bits are 0x3FF0000000000000, is stored
// as six 0 bytes, then F0, then 3F.
void StoreDouble(double value, uint8_t* p) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
}

// Codes without a text of their own here fall back to the C library's message.
std::string FailureText(int error) {
  if (error == ENOENT || error == ENOTDIR) return "Path not found";
  if (error == EACCES || error == EPERM || error == EROFS) return "File access denied";
  if (error == ENOSPC) return "Disk full";
  return std::strerror(error);
}

// Owns the open file. It offers the same Write, Rewind and Finish as StreamSink, the three calls
// WriteHwl and WritePlane make on their template parameter.
struct FileSink {
  std::FILE* file = nullptr;
  explicit FileSink(const char* fileName) : file(std::fopen(fileName, "wb")) {
    if (!file) throw IoError(FailureText(errno));
  }
  ~FileSink() {
    if (file) std::fclose(file);
  }
  void Write(const uint8_t* bytes, size_t count) {
    // A plane coded with single zero symbols alone has no values, so a count of 0 is ordinary and
    // skips the call.
    if (count && std::fwrite(bytes, 1, count, file) != count) throw IoError(FailureText(errno));
  }
  void Rewind() {
    if (std::fseek(file, 0, SEEK_SET) != 0) throw IoError(FailureText(errno));
  }
  void Finish() {
    // The member is cleared before closing, so the destructor cannot close the file a second time
    // when this throws. The result matters because fclose writes out what is still buffered, and a
    // full disk may show only here.
    std::FILE* done = file;
    file = nullptr;
    if (std::fclose(done) != 0) throw IoError(FailureText(errno));
  }
};

// Borrows the caller's stream and turns its failed state into IoError after each operation; a
// stream that had already failed is noticed at the first Write.
struct StreamSink {
  std::ostream& stream;
  void Check() {
    if (!stream) throw IoError("Stream write error");
  }
  void Write(const uint8_t* bytes, size_t count) {
    stream.write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
    Check();
  }
  void Rewind() {
    stream.seekp(0);
    Check();
  }
  void Finish() {
    // After a colour file's second header the position is just behind that header, not behind the
    // last plane.
    stream.seekp(0, std::ios::end);
    Check();
  }
};

// Codes one plane, records its counts in the header and packs its symbols and values into
// the bytes the file holds.
HwlPlaneStream CodePlane(const int32_t* plane, int width, int height, int valueBits,
                         HwlHeader* header, int p) {
  HwlPlaneStream stream;
  EncodePlaneStream(plane, width, height, valueBits, &stream);
  // Symbols and values are counted, not bytes: five symbols pack into two bytes but are recorded
  // as 5, which tells the decoder where the last byte's symbols stop.
  header->symbolCount[p] = stream.symbolCount;
  header->valueCount[p] = stream.valueCount;
  HwlPackSymbols(&stream.symbols);
  HwlPackValues(&stream.values, valueBits);
  return stream;
}

template <class Sink>
void WritePlane(Sink& sink, const HwlPlaneStream& stream) {
  // No length stands between the two parts; the boundary follows from the symbol count, rounded up
  // to whole bytes of four symbols.
  sink.Write(stream.symbols.data(), stream.symbols.size());
  sink.Write(stream.values.data(), stream.values.size());
}

// Both callers have refused arguments HwlWriterProblem finds fault with.
template <class Sink>
void WriteHwl(Sink& sink, const int32_t* const planes[3], int width, int height,
              int bitsPerPixel, int levels, const double* const scales[3],
              const int valueBits[3]) {
  HwlHeader header;
  // The narrowing casts lose nothing, since the sizes were checked to be at most 65535.
  header.width = uint16_t(width);
  header.height = uint16_t(height);
  header.bitsPerPixel = uint8_t(bitsPerPixel);
  header.levels = uint8_t(levels);
  // Three entries are read even for grey, so valueBits must hold three.
  for (int p = 0; p < 3; ++p) header.valueBits[p] = uint8_t(valueBits[p]);
  const int planeCount = HwlPlaneCount(header);

  // Plane 0 is coded first so the first header already carries its counts; a colour file's
  // header is completed at the end, once every plane has been coded.
  const HwlPlaneStream first = CodePlane(planes[0], width, height, valueBits[0], &header, 0);
  uint8_t bytes[HwlHeaderSize];
  HwlStoreHeader(header, bytes);
  sink.Write(bytes, sizeof bytes);
  for (int p = 0; p < planeCount; ++p) {
    // One scale for each detail band 0..levels and a last one for the approximation band: levels 2
    // gives 4 entries, 32 bytes.
    for (int i = 0; i < levels + 2; ++i) {
      uint8_t entry[8];
      StoreDouble(scales[p][i], entry);
      sink.Write(entry, sizeof entry);
    }
  }
  WritePlane(sink, first);
  // Planes 1 and 2 are coded only now, so a coefficient too large for its bits throws here after
  // the header, the tables and plane 0 have been written.
  for (int p = 1; p < planeCount; ++p)
    WritePlane(sink, CodePlane(planes[p], width, height, valueBits[p], &header, p));
  if (planeCount > 1) {
    sink.Rewind();
    // Both headers have the same size, so this one covers the first exactly and leaves the scale
    // tables behind it untouched.
    HwlStoreHeader(header, bytes);
    sink.Write(bytes, sizeof bytes);
  }
  sink.Finish();
}
}  // namespace

std::string HwlWriterProblem(int width, int height, int bitsPerPixel, int levels,
                             const int valueBits[3]) {
  if (bitsPerPixel != HwlGreyBits && bitsPerPixel != HwlColourBits)
    return "bitsPerPixel " + std::to_string(bitsPerPixel) + " is neither 8 nor 24";
  if (levels < 0 || levels > HwlMaxLevels)
    return "levels " + std::to_string(levels) + " outside 0..16";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width < 1 || height < 1 || width > 65535 || height > 65535)
    return "size " + size + " outside 1..65535";
  // The range check on levels above keeps this shift valid. Each of the levels + 1 halvings must
  // meet an even size: levels 2 gives unit 8, so 640x480 passes and 644x480 is refused.
  const int unit = 1 << (levels + 1);
  if (width % unit != 0 || height % unit != 0)
    return "size " + size + " is not a multiple of " + std::to_string(unit) + " (levels " +
           std::to_string(levels) + ")";
  const int planes = bitsPerPixel == HwlColourBits ? 3 : 1;
  // Grey checks entry 0 alone.
  for (int p = 0; p < planes; ++p) {
    if (valueBits[p] < 1 || valueBits[p] > 8)
      return "valueBits[" + std::to_string(p) + "] " + std::to_string(valueBits[p]) +
             " outside 1..8";
  }
  return "";
}

void WriteHwlStream(std::ostream& stream, const int32_t* const planes[3], int width, int height,
                    int bitsPerPixel, int levels, const double* const scales[3],
                    const int valueBits[3]) {
  const std::string problem = HwlWriterProblem(width, height, bitsPerPixel, levels, valueBits);
  // Thrown before the first write, so refused arguments leave the stream as it was.
  if (!problem.empty()) throw std::invalid_argument(problem);
  StreamSink sink{stream};
  WriteHwl(sink, planes, width, height, bitsPerPixel, levels, scales, valueBits);
}

void WriteHwlFile(const char* fileName, const int32_t* const planes[3], int width, int height,
                  int bitsPerPixel, int levels, const double* const scales[3],
                  const int valueBits[3]) {
  // Refuse bad arguments before the file is created, so nothing is replaced for them.
  const std::string problem = HwlWriterProblem(width, height, bitsPerPixel, levels, valueBits);
  if (!problem.empty()) throw std::invalid_argument(problem);
  // From here on the old contents are gone; if WriteHwl throws, the sink's destructor closes the
  // file but does not delete it.
  FileSink sink(fileName);
  WriteHwl(sink, planes, width, height, bitsPerPixel, levels, scales, valueBits);
}
