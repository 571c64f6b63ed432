// hwl_format.h — the HWL picture file: its header, and the reader that turns a file into
// integer coefficient planes and their scale tables.
//
// Layout, all little-endian, no gaps: a 36-byte header; the scale tables (one for grey, three
// for colour, each levels + 2 doubles); then per plane its 2-bit symbols (four to a byte, first
// in the low bits) and its values (valueBits wide, packed least significant bit first).
// Symbols: 0 one zero; 1 a run of zeros whose length is (next symbol << b) + next value + 1;
// 2 the next value; 3 minus the next value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

constexpr int HwlHeaderSize = 36;
constexpr int HwlMaxLevels = 16;
// A scale table has room for the detail scales of levels 0..16 and the approximation's.
constexpr int HwlScaleTableSize = HwlMaxLevels + 2;
constexpr int HwlGreyBits = 8;
constexpr int HwlColourBits = 24;

// The file header, field by field. Kept by value in every texture object.
struct HwlHeader {
  char magic[3] = {'H', 'W', 'L'};  // written by the writer, ignored by the reader
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bitsPerPixel = 0;  // 8 grey (one plane), 24 colour (Y, U, V planes)
  uint8_t levels = 0;        // L: the picture was decomposed L + 1 times
  uint32_t symbolCount[3] = {};
  uint32_t valueCount[3] = {};
  uint8_t valueBits[3] = {};  // 1..8
};

// What the reader fills: one plane (grey) or three (Y, U, V) of width x height coefficients,
// row by row, and each plane's scale table (detail levels 0..L, then the approximation).
struct HwlPlanes {
  std::vector<int32_t> coefficients[3];
  double scales[3][HwlScaleTableSize] = {};
};

inline int HwlPlaneCount(const HwlHeader& header) {
  return header.bitsPerPixel == HwlColourBits ? 3 : 1;
}

HwlHeader HwlParseHeader(const uint8_t bytes[HwlHeaderSize]);
void HwlStoreHeader(const HwlHeader& header, uint8_t bytes[HwlHeaderSize]);

// Empty when the header describes a picture this reader decodes; otherwise why not, as one
// line ("levels 17 above 16"). Only the planes the depth uses are looked at.
std::string HwlHeaderProblem(const HwlHeader& header);

// Bytes that follow the header by its own account (scale tables and plane streams). Only
// meaningful for a header without a problem.
uint64_t HwlBodySize(const HwlHeader& header);

// Where each plane's scale table, symbol bytes and value bytes lie in a body.
struct HwlBodyStreams {
  double scales[3][HwlScaleTableSize] = {};
  const uint8_t* symbols[3] = {};
  const uint8_t* values[3] = {};
};

// Checks the header, the body's length and that each plane has symbols enough to fill it,
// then finds the streams. False, with the reason in Problem, when a check fails.
bool HwlLocateStreams(const HwlHeader& header, const uint8_t* body, size_t size,
                      HwlBodyStreams* streams, std::string* problem = nullptr);

// Decodes plane P's stream into Plane (width x height coefficients). False, with the reason
// in Problem, for a stream that does not fill the plane exactly.
bool HwlDecodeStream(const HwlHeader& header, const HwlBodyStreams& streams, int p,
                     int32_t* plane, std::string* problem = nullptr);

// Decodes a body of exactly HwlBodySize bytes into Planes. False, with the reason in Problem
// (when given), for a stream that does not fill its plane exactly: a run past the end of the
// plane, a symbol whose value or high part is missing, symbols that end early, or planes
// too large to allocate. Nothing is read or written outside the buffers.
bool HwlParseBody(const HwlHeader& header, const uint8_t* body, size_t size, HwlPlanes* planes,
                  std::string* problem = nullptr);

// Opens the file, reads its header, closes it. Throws IoError "File not found" for a missing
// file and "Read past end of file" for one shorter than a header.
HwlHeader ReadHwlHeader(const char* fileName);

// Reads the header and the body bytes it announces. Throws IoError as ReadHwlPlanes; false,
// reading nothing beyond the header, when the header is not decodable.
bool ReadHwlFileBody(const char* fileName, HwlHeader* header, std::vector<uint8_t>* body,
                     std::string* problem = nullptr);

// Reads header and body. Throws IoError as above, and "Read past end of file" when the file
// is shorter than its header announces. Returns false (Header filled, Planes untouched) when
// the header is not decodable, reading nothing beyond it; false too for a malformed stream.
bool ReadHwlPlanes(const char* fileName, HwlHeader* header, HwlPlanes* planes,
                   std::string* problem = nullptr);

// The same reader on a stream from its current position; consumes exactly the file's bytes.
// A stream that ends early throws IoError "Read past end of file".
bool ReadHwlStreamPlanes(std::istream& stream, HwlHeader* header, HwlPlanes* planes,
                         std::string* problem = nullptr);
