// Reading HWL files: header, scale tables, symbol and value streams, file failures, and the
// refusal of files whose header or streams would take the decoder outside its buffers.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/io_error.h"
#include "hwl_fixture.h"
#include "image/hwl_decode.h"
#include "image/hwl_format.h"
#include "image/hwl_stream.h"

using namespace hwltest;

// Feeds hand-built HWL bytes to the readers by path, from memory and through an open stream, and
// calls the plane stream decoder directly for cases a whole file would hide. Two kinds of failure
// are kept apart: a missing or short file throws IoError, while a header or stream that breaks the
// format returns false and leaves a text in problem. The tests share no state, only the fixture's
// builders, and many change one part of the same 56-byte grey file, so its layout of header, scale
// table, symbols and values underlies most of the expected numbers.
TEST(HwlRead, WorkedExampleFileDecodesToItsFourPixels) {
  ScratchDir dir("worked");
  const std::string file = dir.File("a.hwl", WorkedExampleFile());
  HwlHeader header;
  HwlPlanes planes;
  ASSERT_TRUE(ReadHwlPlanes(file.c_str(), &header, &planes));
  EXPECT_EQ(std::string(header.magic, 3), "HWL");
  EXPECT_EQ(header.width, 2);
  EXPECT_EQ(header.height, 2);
  EXPECT_EQ(header.bitsPerPixel, 8);
  EXPECT_EQ(header.symbolCount[0], 4u);
  EXPECT_EQ(header.valueCount[0], 3u);
  EXPECT_EQ(planes.coefficients[0], (std::vector<int32_t>{255, -128, -255, 0}));
  EXPECT_EQ(planes.scales[0][0], 12.75);
  EXPECT_EQ(planes.scales[0][1], 5.1);

  std::vector<uint8_t> pixels;
  ASSERT_TRUE(DecodeHwlFile(file.c_str(), &pixels, &header, true));
  // The scales are divisors: 255 / 5.1 = 50 for the corner coefficient, -128 / 12.75 = -10.04 and
  // -255 / 12.75 = -20 for the details. The first pixel is then (50 - 10.04 - 20) / 2 = 9.98 and
  // the second (50 + 10.04 - 20) / 2 = 20.02, so the whole bytes come from rounding to nearest,
  // not from truncation.
  EXPECT_EQ(pixels, (Bytes{10, 20, 30, 40}));
}

TEST(HwlRead, ColourFileReadsAllScaleTablesBeforeTheStreams) {
  // Luma as in the grey example, both colour differences zero: grey pixels with alpha 0.
  std::vector<uint8_t> pixels;
  HwlHeader header;
  const Bytes file = GreyishColourFile();
  std::string problem;
  ASSERT_TRUE(DecodeHwlBytes(file.data(), file.size(), &pixels, &header, &problem)) << problem;
  EXPECT_EQ(pixels, (Bytes{10, 10, 10, 0, 20, 20, 20, 0, 30, 30, 30, 0, 40, 40, 40, 0}));
}

TEST(HwlRead, StreamReaderConsumesExactlyOneFile) {
  Bytes two = WorkedExampleFile();
  const Bytes colour = GreyishColourFile();
  two.insert(two.end(), colour.begin(), colour.end());
  std::istringstream stream(std::string(two.begin(), two.end()));
  HwlHeader header;
  HwlPlanes planes;
  ASSERT_TRUE(ReadHwlStreamPlanes(stream, &header, &planes));
  // 36 bytes of header, 16 of scales, 1 of symbols and 3 of values. A reader that took more than
  // its own file would leave the position too far on, and the next read would start in the middle
  // of a header.
  EXPECT_EQ(stream.tellg(), std::streampos(56));
  ASSERT_TRUE(ReadHwlStreamPlanes(stream, &header, &planes));
  EXPECT_EQ(header.bitsPerPixel, 24);
  EXPECT_EQ(planes.coefficients[2], (std::vector<int32_t>{0, 0, 0, 0}));
  // Both files are used up by now, so the third read runs out of data and throws instead of
  // returning false.
  EXPECT_THROW(ReadHwlStreamPlanes(stream, &header, &planes), IoError);
}

// Symbols are two bits each, lowest bits first: 0 is a zero, 1 starts a run of zeros, 2 takes a
// positive value and 3 a negative one. The symbol after a 1 is the high part of the run, whose
// length is value + 1 + high * 2^b. In the first row 0xC6 holds 2, 1, 0, 3 and the value bytes
// hold 5, 7, 2 in three bits each, so the run is 7 + 1 = 8 zeros.
TEST(HwlRead, PlaneStreamsDecode) {
  struct Row {
    const char* what;
    int valueBits;
    Bytes symbols;
    uint32_t symbolCount;
    Bytes values;
    uint32_t valueCount;
    std::vector<int32_t> plane;
  };
  // The longest runs have high part 3 and all value bits set: 3 + 1 + 3 * 4 = 16 zeros for b = 2,
  // and 255 + 1 + 3 * 256 = 1024 for b = 8.
  const std::vector<int32_t> zeros16(16, 0), zeros1024(1024, 0);
  const std::vector<Row> rows = {
      {"b = 3: +5, a run of 8, -2, 0", 3, {0xC6, 0x00}, 5, {0xBD, 0x00}, 3,
       {5, 0, 0, 0, 0, 0, 0, 0, 0, -2, 0}},
      {"b = 8 values are plain bytes", 8, {0xAA}, 4, {1, 128, 255, 7}, 4, {1, 128, 255, 7}},
      {"longest run, b = 2", 2, {0x0D}, 2, {0x03}, 1, zeros16},
      {"longest run, b = 8", 8, {0x0D}, 2, {0xFF}, 1, zeros1024},
      {"zeros after the last value", 3, {0x02}, 4, {0x06}, 1, {6, 0, 0, 0}},
      {"partial last byte: 4k+1 symbols", 1, {0x00, 0x02}, 5, {0x01}, 1, {0, 0, 0, 0, 1}},
      {"partial last byte: 4k+2 symbols", 1, {0x00, 0x08}, 6, {0x01}, 1, {0, 0, 0, 0, 0, 1}},
      {"partial last byte: 4k+3 symbols", 1, {0x00, 0x30}, 7, {0x01}, 1,
       {0, 0, 0, 0, 0, 0, -1}},
      {"value straddling bytes, b = 5", 5, {0x2A}, 3, {0xE3, 0x7C}, 3, {3, 7, 31}},
  };
  for (const Row& row : rows) {
    // No row expects 99, so a coefficient the decoder skipped shows up as a mismatch instead of
    // passing for a zero.
    std::vector<int32_t> plane(row.plane.size(), 99);
    std::string problem;
    EXPECT_TRUE(HwlDecodePlaneStream(row.symbols.data(), row.symbolCount, row.values.data(),
                                     row.valueCount, row.valueBits, plane.data(), plane.size(),
                                     &problem))
        << row.what << ": " << problem;
    EXPECT_EQ(plane, row.plane) << row.what;
  }
}

TEST(HwlRead, StreamsThatDoNotFillTheirPlaneAreRefused) {
  struct Row {
    const char* what;
    Bytes symbols;
    uint32_t symbolCount;
    Bytes values;
    uint32_t valueCount;
    size_t planeSize;
    const char* problem;
  };
  // With three value bits, the first row's run is 7 + 1 = 8 zeros in a plane of 6. In the third
  // row 0x0A asks for two values while only one is counted, so the count decides and not the bits
  // still left in the byte.
  const std::vector<Row> rows = {
      {"run past the end", {0x01}, 2, {0x07}, 1, 6, "passes the end of the plane"},
      {"run without its high part", {0x01}, 1, {0x01}, 1, 8, "has no length"},
      {"value missing", {0x0A}, 2, {0x05}, 1, 2, "values end"},
      {"symbols end early", {0x00}, 4, {}, 0, 5, "symbols end at coefficient 4"},
      // The two unused symbols of the last byte are zeros, but they are not symbols.
      {"padding is not symbols", {0x00, 0x00}, 5, {}, 0, 7, "symbols end at coefficient 5"},
  };
  for (const Row& row : rows) {
    // Guards around the plane show that nothing is written outside it.
    std::vector<int32_t> plane(row.planeSize + 2, 77);
    std::string problem;
    EXPECT_FALSE(HwlDecodePlaneStream(row.symbols.data(), row.symbolCount, row.values.data(),
                                      row.valueCount, 3, plane.data() + 1, row.planeSize,
                                      &problem))
        << row.what;
    EXPECT_NE(problem.find(row.problem), std::string::npos) << row.what << ": " << problem;
    EXPECT_EQ(plane.front(), 77) << row.what;
    EXPECT_EQ(plane.back(), 77) << row.what;
  }
}

TEST(HwlRead, MissingAndShortFilesRaiseTheDataFileError) {
  ScratchDir dir("short");
  const Bytes whole = WorkedExampleFile();
  struct Row { std::string file; const char* text; };
  std::vector<Row> rows = {{(dir.path / "missing.hwl").string(), "File not found"}};
  // The cuts fall inside the header (0, 10, 35), right after it (36), inside the scale table (51),
  // before the symbols (52) and one byte short of the last value (55), so each part of the file is
  // caught running out.
  for (size_t length : {0, 10, 35, 36, 51, 52, 55}) {
    rows.push_back({dir.File("cut" + std::to_string(length) + ".hwl",
                             Bytes(whole.begin(), whole.begin() + long(length))),
                    "Read past end of file"});
  }
  for (const Row& row : rows) {
    try {
      std::vector<uint8_t> pixels;
      HwlHeader header;
      DecodeHwlFile(row.file.c_str(), &pixels, &header, true);
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << row.file << " was read";
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), row.text) << row.file;
    }
  }
  EXPECT_THROW(ReadHwlHeader((dir.path / "missing.hwl").c_str()), IoError);
}

TEST(HwlRead, SymbolBytesRoundUpToWholeBytes) {
  struct Row { uint32_t symbols; uint32_t values; int bits; uint64_t body; };
  // Grey, L = 0: a 16-byte scale table, then the symbol and value bytes.
  const Row rows[] = {{4, 0, 8, 16 + 1},  {5, 0, 8, 16 + 2},    {7, 0, 8, 16 + 2},
                      {8, 0, 8, 16 + 2},  {0, 3, 8, 16 + 3},    {0, 3, 3, 16 + 2},
                      {0, 8, 3, 16 + 3},  {0, 9, 3, 16 + 4},    {0, 1, 1, 16 + 1}};
  // Symbols and values are rounded up separately: 5 symbols need 10 bits and so 2 bytes, and 9
  // values of 3 bits need 27 bits and so 4 bytes.
  for (const Row& row : rows) {
    HwlHeader header;
    header.width = header.height = 2;
    header.bitsPerPixel = 8;
    header.symbolCount[0] = row.symbols;
    header.valueCount[0] = row.values;
    header.valueBits[0] = uint8_t(row.bits);
    EXPECT_EQ(HwlBodySize(header), row.body) << row.symbols << " " << row.values;
  }
}

TEST(HwlRead, UndecodableHeadersAreRefusedWithoutReadingTheBody) {
  struct Row { const char* what; void (*change)(HwlHeader&); const char* problem; };
  const Row rows[] = {
      {"depth 16", [](HwlHeader& h) { h.bitsPerPixel = 16; }, "bitsPerPixel 16 is neither 8 nor 24"},
      {"depth 32", [](HwlHeader& h) { h.bitsPerPixel = 32; }, "bitsPerPixel 32 is neither 8 nor 24"},
      {"zero width", [](HwlHeader& h) { h.width = 0; }, "size 0x2 is empty"},
      {"zero height", [](HwlHeader& h) { h.height = 0; }, "size 2x0 is empty"},
      {"levels 17", [](HwlHeader& h) { h.levels = 17; }, "levels 17 above 16"},
      {"levels 255", [](HwlHeader& h) { h.levels = 255; }, "levels 255 above 16"},
      {"odd size", [](HwlHeader& h) { h.width = 3; }, "size 3x2 is not a multiple of 2 (levels 0)"},
      {"size not a multiple of 2^(L+1)", [](HwlHeader& h) { h.levels = 1; },
       "size 2x2 is not a multiple of 4 (levels 1)"},
      {"valueBits 0", [](HwlHeader& h) { h.valueBits[0] = 0; }, "valueBits[0] 0 outside 1..8"},
      {"valueBits 9", [](HwlHeader& h) { h.valueBits[0] = 9; }, "valueBits[0] 9 outside 1..8"},
      {"colour valueBits of plane 2",
       [](HwlHeader& h) {
         h.bitsPerPixel = 24;
         h.valueBits[1] = 8;
       },
       "valueBits[2] 0 outside 1..8"},
  };
  ScratchDir dir("headers");
  for (const Row& row : rows) {
    HwlHeader header = HwlParseHeader(WorkedExampleFile().data());
    row.change(header);
    EXPECT_EQ(HwlHeaderProblem(header), row.problem) << row.what;
    // Only the header is in the file: a reader that looked further would throw.
    Bytes bytes(HwlHeaderSize);
    HwlStoreHeader(header, bytes.data());
    const std::string file = dir.File("h.hwl", bytes);
    std::vector<uint8_t> pixels{1, 2, 3};
    HwlHeader read;
    std::string problem;
    // The refusal has to come back as false. An IoError here would mean the body was asked for
    // before the header was checked.
    EXPECT_FALSE(DecodeHwlFile(file.c_str(), &pixels, &read, true, &problem)) << row.what;
    EXPECT_EQ(problem, row.problem);
    EXPECT_EQ(pixels, (Bytes{1, 2, 3})) << row.what;
    // The header is handed back even when it is refused, so a caller can still report what the
    // file claimed to be.
    EXPECT_EQ(read.bitsPerPixel, header.bitsPerPixel);
  }
}

TEST(HwlRead, GreyFilesIgnoreTheFieldsOfPlanesOneAndTwo) {
  HwlHeader header = HwlParseHeader(WorkedExampleFile().data());
  // 200 would be outside 1..8 and the symbol count below would demand about a gigabyte, were
  // either plane looked at for a file of 8 bits per pixel.
  header.valueBits[1] = 200;
  header.symbolCount[2] = 0xFFFFFFFF;
  EXPECT_EQ(HwlHeaderProblem(header), "");
  const Bytes file = BuildHwl(header, {{12.75, 5.1}}, {{0x3E, 0xFF, 0x80, 0xFF}});
  std::vector<uint8_t> pixels;
  std::string problem;
  EXPECT_TRUE(DecodeHwlBytes(file.data(), file.size(), &pixels, &header, &problem)) << problem;
  EXPECT_EQ(pixels, (Bytes{10, 20, 30, 40}));
}
