// The writing side: stream coding, packing, quantiser, threshold, byte-exact files, and
// encode -> decode round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/io_error.h"
#include "hwl_fixture.h"
#include "image/hwl_decode.h"
#include "image/hwl_encode.h"
#include "image/hwl_stream.h"
#include "image/hwl_transform.h"
#include "image/hwl_write.h"

using namespace hwltest;

namespace {
// Lays the plane out as a single row, so zero runs follow the order of the vector. The symbols and
// values come back one per byte, not yet packed, which lets the tests list them literally.
HwlPlaneStream Code(const std::vector<int32_t>& plane, int bits) {
  HwlPlaneStream stream;
  EncodePlaneStream(plane.data(), int(plane.size()), 1, bits, &stream);
  return stream;
}

// Writes the file into a string stream, so a test can compare or decode it without touching the
// disk.
Bytes Encode(const Bytes& rgb, int width, int height, const HwlEncoderSettings& settings) {
  std::ostringstream out;
  HwlEncodeRgb(out, rgb.data(), width, height, settings);
  const std::string text = out.str();
  return Bytes(text.begin(), text.end());
}

// A refusal is recorded with its reason but does not stop the test, and whatever the pixel buffer
// holds is still returned. Callers must check its size before indexing into it.
Bytes Decode(const Bytes& file) {
  Bytes pixels;
  HwlHeader header;
  std::string problem;
  EXPECT_TRUE(DecodeHwlBytes(file.data(), file.size(), &pixels, &header, &problem)) << problem;
  return pixels;
}
}  // namespace

// Symbol 0 is a single zero, 2 a positive and 3 a negative coefficient, whose magnitude goes into
// the values. Symbol 1 starts a run: the next symbol s and one value v give its length as s * 2^b
// + v + 1. In the first row six zeros become 1, 0 with value 5, since 0 * 8 + 5 + 1 = 6. With b =
// 2 the longest run is 3 * 4 + 3 + 1 = 16.
TEST(HwlEncode, StreamCodingFoldsZerosIntoRuns) {
  struct Row {
    const char* what;
    int bits;
    std::vector<int32_t> plane;
    Bytes symbols, values;
  };
  std::vector<int32_t> twenty(20, 0);
  // The nonzero last coefficient keeps the zeros clear of the rule that the final coefficient
  // stays out of runs, so those rows test the run lengths alone.
  auto zerosThen = [](int zeros, int32_t last) {
    std::vector<int32_t> plane(size_t(zeros), 0);
    plane.push_back(last);
    return plane;
  };
  const std::vector<Row> rows = {
      {"b = 3 example", 3, {7, 0, 0, 0, 0, 0, 0, -3, 0, 0}, {2, 1, 0, 3, 0, 0}, {7, 5, 3}},
      {"b = 2, twenty zeros", 2, twenty, {1, 3, 0, 0, 0, 0}, {3}},
      {"b = 2, a zero and three more are singles", 2, zerosThen(4, 1), {0, 0, 0, 0, 2}, {1}},
      {"b = 2, a zero and four more are a run of 5", 2, zerosThen(5, 1), {1, 1, 2}, {0, 1}},
      {"b = 2, a zero and fifteen more are a run of 16", 2, zerosThen(16, 1), {1, 3, 2},
       {3, 1}},
      {"b = 2, seventeen zeros: a run of 16, then one", 2, zerosThen(17, 1), {1, 3, 0, 2},
       {3, 1}},
      {"the last coefficient is never in a run", 2, std::vector<int32_t>(6, 0),
       {1, 1, 0}, {0}},
      {"b = 8 values are the magnitudes", 8, {255, -255, 1, -128}, {2, 3, 2, 3},
       {255, 255, 1, 128}},
  };
  // The counts are checked apart from the vectors because packing later shrinks the vectors to
  // bytes, and from then on only the counts tell how many entries there are.
  for (const Row& row : rows) {
    const HwlPlaneStream stream = Code(row.plane, row.bits);
    EXPECT_EQ(stream.symbols, row.symbols) << row.what;
    EXPECT_EQ(stream.values, row.values) << row.what;
    EXPECT_EQ(stream.symbolCount, row.symbols.size()) << row.what;
    EXPECT_EQ(stream.valueCount, row.values.size()) << row.what;
  }
}

// Both packings fill a byte from its lowest bit. Symbols take two bits, so 2, 1, 0, 3 give 2 + 4 +
// 0 + 192 = 0xC6. Values take b bits and may straddle bytes: 7, 5, 3 at b = 3 give 7 + 40 + 192 =
// 0xEF, and the top bit of the last value, a zero, lands in a second byte. A partly filled last
// byte is padded with zero bits.
TEST(HwlEncode, PackingBothWays) {
  struct Row { Bytes symbols, values; int bits; Bytes packedSymbols, packedValues; };
  const Row rows[] = {
      {{2, 1, 0, 3, 0, 0}, {7, 5, 3}, 3, {0xC6, 0x00}, {0xEF, 0x00}},
      {{2, 1, 0, 3, 0}, {5, 7, 2}, 3, {0xC6, 0x00}, {0xBD, 0x00}},
      {{2, 3, 3, 0}, {255, 128, 255}, 8, {0x3E}, {0xFF, 0x80, 0xFF}},
      {{3, 3, 3, 3, 3, 3, 3, 3}, {1, 0, 1, 1, 1, 1, 1, 1, 1}, 1, {0xFF, 0xFF}, {0xFD, 0x01}},
  };
  for (const Row& row : rows) {
    // Packing works in place, so the row's own vectors are copied first.
    Bytes symbols = row.symbols, values = row.values;
    HwlPackSymbols(&symbols);
    HwlPackValues(&values, row.bits);
    EXPECT_EQ(symbols, row.packedSymbols);
    EXPECT_EQ(values, row.packedValues);
  }
}

// Joins coder, packer and decoder at each width from 1 to 8 bits. The fixed seed makes a failure
// repeatable.
TEST(HwlEncode, DecodingAWrittenStreamUsesEverySymbolAndValue) {
  std::mt19937 random(3);
  for (int bits = 1; bits <= 8; ++bits) {
    // Mostly zeros with runs of every length, so single zeros, runs and longest runs all occur.
    std::vector<int32_t> plane(3000);
    // The bounds are the largest magnitudes that fit b bits, for instance -7 to 7 at b = 3. Zero
    // can be drawn too, which lengthens the run before it.
    std::uniform_int_distribution<int> magnitude(-(1 << bits) + 1, (1 << bits) - 1);
    // The longest codable run is 4 * 2^b zeros, so drawing up to 5 * 2^b also forces stretches
    // that must be split.
    std::uniform_int_distribution<int> zeroRun(0, 5 << bits);
    // Each pass stores at least one coefficient even when the drawn run is empty, so the loop
    // ends. Both inner checks stop at the end of the plane, which may therefore finish in the
    // middle of a run.
    for (size_t i = 0; i < plane.size();) {
      const size_t run = size_t(zeroRun(random));
      for (size_t k = 0; k < run && i < plane.size(); ++k) plane[i++] = 0;
      if (i < plane.size()) plane[i++] = magnitude(random);
    }
    HwlPlaneStream stream = Code(plane, bits);
    HwlPackSymbols(&stream.symbols);
    HwlPackValues(&stream.values, bits);
    // Starts from a nonzero filler, so a zero the decoder forgot to store shows up as a
    // difference.
    std::vector<int32_t> back(plane.size(), 99);
    // After packing, the vector sizes are byte counts, so the decoder gets the entry counts kept
    // in the stream instead.
    EXPECT_TRUE(HwlDecodePlaneStream(stream.symbols.data(), stream.symbolCount,
                                     stream.values.data(), stream.valueCount, bits, back.data(),
                                     back.size()));
    EXPECT_EQ(back, plane) << "b = " << bits;
    // Exactly all: one symbol or one value less and the plane cannot be filled.
    EXPECT_FALSE(HwlDecodePlaneStream(stream.symbols.data(), stream.symbolCount - 1,
                                      stream.values.data(), stream.valueCount, bits,
                                      back.data(), back.size()));
    EXPECT_FALSE(HwlDecodePlaneStream(stream.symbols.data(), stream.symbolCount,
                                      stream.values.data(), stream.valueCount - 1, bits,
                                      back.data(), back.size()));
  }
}

// At b = 3 the largest magnitude is 7, so 8 is the first one refused. INT32_MIN is a case of its
// own: its magnitude does not fit an int32_t, so a check that simply negates the value would
// overflow.
TEST(HwlEncode, CoefficientsTooLargeForTheirBitsAreRefused) {
  HwlPlaneStream stream;
  const std::vector<int32_t> plane = {0, 8};
  EXPECT_THROW(EncodePlaneStream(plane.data(), 2, 1, 3, &stream), std::invalid_argument);
  const std::vector<int32_t> lowest = {INT32_MIN};
  EXPECT_THROW(EncodePlaneStream(lowest.data(), 1, 1, 8, &stream), std::invalid_argument);
}

// A band's scale is (2^b - 1) divided by its largest magnitude, and coefficients are multiplied by
// it. In the first row the approximation peaks at 40, giving 255 / 40 = 6.375, so 30 becomes
// 191.25 and then 191. The details peak at 2, giving 127.5. In the second row the detail scale is
// 3 / 6 = 0.5, so 3 gives 1.5 and rounds to 2, while 5 gives 2.5 and also rounds to 2. An all-zero
// band gets scale 0 rather than a division by zero.
TEST(HwlEncode, QuantiserMapsEachBandsLargestMagnitudeToTheTopValue) {
  // 4 x 4, L = 0: level 0 details outside the 2 x 2 corner, the approximation inside it.
  struct Row {
    const char* what;
    int bits;
    std::vector<double> plane;
    std::vector<int32_t> quantised;
    double detailScale, approximationScale;
  };
  const std::vector<Row> rows = {
      {"b = 8", 8,
       {10, 20, 0, 1,
        40, 30, -2, 0,
        0, 0.5, 0, 0,
        0, 0, 0, 0},
       {64, 128, 0, 128,
        255, 191, -255, 0,
        0, 64, 0, 0,
        0, 0, 0, 0},
       127.5, 6.375},
      {"negative largest, halves to even, zero band", 2,
       {0, 0, -6, 1,
        0, 0, 3, 0,
        5, -1, 0, 0,
        0, 0, 0, 0},
       {0, 0, -3, 0,
        0, 0, 2, 0,
        2, 0, 0, 0,
        0, 0, 0, 0},
       0.5, 0},
  };
  for (const Row& row : rows) {
    // The filler 99 appears in neither expected plane, so a coefficient left unwritten is noticed.
    std::vector<int32_t> q(16, 99);
    double scales[HwlScaleTableSize] = {};
    QuantisePlane(row.plane.data(), q.data(), 4, 4, 0, row.bits, scales);
    EXPECT_EQ(q, row.quantised) << row.what;
    // The table holds the detail scale first and the approximation last. Exact comparison works
    // because these scales have exact binary values.
    EXPECT_EQ(scales[0], row.detailScale) << row.what;
    EXPECT_EQ(scales[1], row.approximationScale) << row.what;
  }
}

// The limit is inclusive: details of magnitude 1 go, while 1.0001 stays. The result counts only
// coefficients newly set to zero, here 1, -1, 0.75 and -0.5, and not the three details that were
// zero already. In the corner, 0.5 and 0.2 survive although they are below the limit.
TEST(HwlEncode, ThresholdLeavesTheApproximationAlone) {
  // 4 x 4, L = 0: the 2 x 2 corner is the approximation.
  std::vector<double> plane = {0.5, -1, 1, -1.5,
                               1, 0.2, 0, 2,
                               -1, 3, 0.75, 0,
                               0, 1.0001, -0.5, 9};
  const std::vector<double> want = {0.5, -1, 0, -1.5,
                                    1, 0.2, 0, 2,
                                    0, 3, 0, 0,
                                    0, 1.0001, 0, 9};
  EXPECT_EQ(ThresholdDetails(plane.data(), 1.0, 4, 4, 0), 4u);
  EXPECT_EQ(plane, want);
  const std::vector<int32_t> q = {0, 1, 0, -3, 0, 0};
  EXPECT_EQ(CountZeros(q.data(), 3, 2), 4u);
}

// The coefficients come from the picture 10, 20 / 30, 40. Its approximation is 100 / 2 = 50,
// stored as 50 * 5.1 = 255, and the detail -20 becomes -20 * 12.75 = -255. The detail -10 gives
// -127.5, which rounds to the even -128.
TEST(HwlEncode, WriterReproducesTheExampleFilesByteForByte) {
  const std::vector<int32_t> luma = {255, -128, -255, 0}, zeros(4, 0);
  const double lumaScales[2] = {12.75, 5.1}, zeroScales[2] = {0, 0};
  struct Row { const char* what; int bitsPerPixel; Bytes want; };
  const Row rows[] = {{"grey", 8, WorkedExampleFile()}, {"colour", 24, GreyishColourFile()}};
  ScratchDir dir("writer");
  for (const Row& row : rows) {
    const int32_t* planes[3] = {luma.data(), zeros.data(), zeros.data()};
    const double* scales[3] = {lumaScales, zeroScales, zeroScales};
    // A grey file stores width 0 for the two planes it does not have, and the expected bytes
    // include those zeros.
    const int bits[3] = {8, row.bitsPerPixel == 8 ? 0 : 8, row.bitsPerPixel == 8 ? 0 : 8};
    const std::string file = (dir.path / "w.hwl").string();
    WriteHwlFile(file.c_str(), planes, 2, 2, row.bitsPerPixel, 0, scales, bits);
    EXPECT_EQ(ReadBytes(file), row.want) << row.what;
    std::stringstream stream;
    WriteHwlStream(stream, planes, 2, 2, row.bitsPerPixel, 0, scales, bits);
    const std::string text = stream.str();
    EXPECT_EQ(Bytes(text.begin(), text.end()), row.want) << row.what;
    // The stream is left at the end of the file, ready for whatever follows.
    EXPECT_EQ(stream.tellp(), std::streampos(std::streamoff(row.want.size()))) << row.what;
  }
}

// Three different widths show that each plane keeps its own. The picture's channels differ, so U
// and V have nonzero coefficients and their value counts cannot be zero.
TEST(HwlEncode, ColourHeaderCarriesAllSixCounts) {
  const int w = 8, h = 8;
  Bytes rgb(w * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 37 % 251);
  HwlEncoderSettings settings;
  settings.levels = 1;
  settings.valueBits[1] = 5;
  settings.valueBits[2] = 3;
  const Bytes file = Encode(rgb, w, h, settings);
  const HwlHeader header = HwlParseHeader(file.data());
  EXPECT_EQ(std::string(header.magic, 3), "HWL");
  for (int p = 0; p < 3; ++p) {
    EXPECT_GT(header.symbolCount[p], 0u) << p;
    EXPECT_GT(header.valueCount[p], 0u) << p;
    EXPECT_EQ(header.valueBits[p], settings.valueBits[p]) << p;
  }
  // Ties the counts to the bytes: a wrong count or a stray byte would make the size computed from
  // the header differ from the real one.
  EXPECT_EQ(file.size(), HwlHeaderSize + HwlBodySize(header));
}

// The error limits are in pixel levels and grow as the value widths shrink. Width and height must
// be multiples of 2^(levels + 1), so three levels need multiples of 16.
TEST(HwlEncode, RoundTripsStayWithinTheQuantisationError) {
  struct Row {
    const char* what;
    int width, height;
    HwlEncoderSettings settings;
    // A plain function pointer, so the picture lambdas below must not capture anything.
    Bytes (*picture)(int w, int h);
    int maxError;
  };
  auto flat = [](int w, int h) { return Bytes(size_t(w * h * 3), 77); };
  // Divides by w - 1 and h - 1 so that red and green reach 255 at the far edge; both sides must be
  // at least 2.
  auto gradient = [](int w, int h) {
    Bytes rgb(size_t(w * h * 3));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgb[size_t((y * w + x) * 3)];
        p[0] = uint8_t(x * 255 / (w - 1));
        p[1] = uint8_t(y * 255 / (h - 1));
        p[2] = uint8_t((x + y) * 127 / (w + h));
      }
    return rgb;
  };
  auto noise = [](int w, int h) {
    std::mt19937 random(11);
    Bytes rgb(size_t(w * h * 3));
    for (uint8_t& b : rgb) b = uint8_t(random());
    return rgb;
  };
  HwlEncoderSettings grey;
  grey.grey = true;
  grey.levels = 3;
  HwlEncoderSettings deep;
  deep.levels = 3;
  HwlEncoderSettings coarse;
  coarse.levels = 2;
  coarse.valueBits[0] = 6;
  coarse.valueBits[1] = coarse.valueBits[2] = 4;
  const Row rows[] = {
      {"flat colour, b = 8, exact", 32, 32, HwlEncoderSettings{}, flat, 0},
      {"flat grey, b = 8, exact", 32, 16, grey, flat, 0},
      {"gradient colour, b = 8", 64, 32, deep, gradient, 2},
      {"gradient grey, b = 8", 32, 32, grey, gradient, 1},
      {"noise colour, b = 8", 32, 32, HwlEncoderSettings{}, noise, 4},
      {"gradient colour, b = 6/4/4", 32, 32, coarse, gradient, 8},
  };
  for (const Row& row : rows) {
    const Bytes rgb = row.picture(row.width, row.height);
    const Bytes pixels = Decode(Encode(rgb, row.width, row.height, row.settings));
    const size_t count = size_t(row.width * row.height);
    // Grey decodes to one byte per pixel and colour to four. A wrong size has to end the test
    // here, because the loop below indexes the buffer without checks.
    ASSERT_EQ(pixels.size(), count * (row.settings.grey ? 1 : 4)) << row.what;
    int worst = 0;
    for (size_t i = 0; i < count; ++i) {
      if (row.settings.grey) {
        // The expected grey level is the rounded luma, the same weighting the encoder applies to
        // unequal channels.
        const double luma = 0.3 * rgb[3 * i] + 0.59 * rgb[3 * i + 1] + 0.11 * rgb[3 * i + 2];
        worst = std::max(worst, int(std::abs(pixels[i] - std::lround(luma))));
        continue;
      }
      // Decoded pixels are stored blue first while the source is red first, hence the mirrored
      // index 2 - c. The fourth byte must be 0.
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(pixels[4 * i + c] - rgb[3 * i + 2 - c]));
      EXPECT_EQ(pixels[4 * i + 3], 0);
    }
    EXPECT_LE(worst, row.maxError) << row.what;
  }
}

// A picture with three equal channels is its own grey plane: the luma formula misses 67 of
// the 256 levels in the last bit, which moves the band maxima, the scale tables and so the
// whole file. A colour picture written as grey still takes the luma.
TEST(HwlEncode, GreyPictureIsEncodedFromItsOwnValues) {
  constexpr int Width = 32, Height = 16;  // every level once, some twice
  Bytes greyRgb(size_t(Width * Height * 3)), colourRgb(greyRgb.size());
  std::vector<double> values(size_t(Width * Height)), luma(values.size());
  // 7 and 256 share no factor, so any 256 pixels in a row cover every level, and the 512 pixels
  // here hold each one twice.
  for (size_t i = 0; i < values.size(); ++i) {
    const uint8_t v = uint8_t(i * 7 % 256);
    greyRgb[3 * i] = greyRgb[3 * i + 1] = greyRgb[3 * i + 2] = v;
    values[i] = v;
    colourRgb[3 * i] = v;
    colourRgb[3 * i + 1] = uint8_t(255 - v);
    colourRgb[3 * i + 2] = uint8_t(v / 2);
    // Must stay the same expression, with the same order of terms and the integer v / 2, because
    // the planes are compared below as exact doubles.
    luma[i] = 0.3 * v + 0.59 * (255 - v) + 0.11 * (v / 2);
  }
  HwlEncoderSettings settings;
  settings.grey = true;
  settings.levels = 2;
  settings.valueBits[0] = 7;
  // What a writer that starts from the plane itself produces.
  auto straight = [&](std::vector<double> plane) {
    ForwardWavelet(plane.data(), plane.data(), Width, Height, Width, Height, settings.levels);
    std::vector<int32_t> coefficients(plane.size());
    double scales[3][HwlScaleTableSize] = {};
    QuantisePlane(plane.data(), coefficients.data(), Width, Height, settings.levels,
                  settings.valueBits[0], scales[0]);
    // Grey uses only the first plane; the other two pointers are just filled in.
    const int32_t* planes[3] = {coefficients.data(), coefficients.data(), coefficients.data()};
    const double* tables[3] = {scales[0], scales[1], scales[2]};
    std::ostringstream out;
    WriteHwlStream(out, planes, Width, Height, HwlGreyBits, settings.levels, tables,
                   settings.valueBits);
    const std::string text = out.str();
    return Bytes(text.begin(), text.end());
  };
  EXPECT_EQ(HwlGreyPlane(greyRgb.data(), values.size()), values);
  EXPECT_EQ(Encode(greyRgb, Width, Height, settings), straight(values));
  EXPECT_EQ(HwlGreyPlane(colourRgb.data(), luma.size()), luma);
  EXPECT_EQ(Encode(colourRgb, Width, Height, settings), straight(luma));
}

// Each row breaks one argument and expects the exact message. The order of checks matters: 17
// levels on a 4 x 4 picture must be reported as a bad level count, not as a bad size. A width of 0
// is a multiple of everything, so only the range check catches it.
TEST(HwlEncode, BadArgumentsAndUnwritableFilesAreRefused) {
  ScratchDir dir("refuse");
  const std::vector<int32_t> plane(16, 0);
  // Three entries are enough for one level, which needs two detail scales and the approximation.
  const double table[3] = {0, 0, 0};
  const int32_t* planes[3] = {plane.data(), plane.data(), plane.data()};
  const double* scales[3] = {table, table, table};
  struct Row { const char* what; int w, h, bpp, levels, bits; const char* problem; };
  const Row rows[] = {
      {"depth", 4, 4, 16, 0, 8, "bitsPerPixel 16 is neither 8 nor 24"},
      {"levels", 4, 4, 8, 17, 8, "levels 17 outside 0..16"},
      {"size", 6, 4, 8, 1, 8, "size 6x4 is not a multiple of 4 (levels 1)"},
      {"empty", 0, 4, 8, 0, 8, "size 0x4 outside 1..65535"},
      {"bits", 4, 4, 24, 0, 9, "valueBits[0] 9 outside 1..8"},
  };
  const std::string file = (dir.path / "x.hwl").string();
  for (const Row& row : rows) {
    const int bits[3] = {row.bits, row.bits, row.bits};
    try {
      WriteHwlFile(file.c_str(), planes, row.w, row.h, row.bpp, row.levels, scales, bits);
      ADD_FAILURE() << row.what;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), row.problem);
    }
    // The arguments must be checked before the file is opened, or a refused call would leave an
    // empty file behind.
    EXPECT_FALSE(fs::exists(file)) << row.what;
  }
  // Here the arguments are valid, so the call gets as far as opening the file, and the failure is
  // an IoError instead of an invalid_argument.
  const int bits[3] = {8, 8, 8};
  try {
    WriteHwlFile((dir.path / "no" / "x.hwl").c_str(), planes, 4, 4, 8, 0, scales, bits);
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), "Path not found");
  }
}
