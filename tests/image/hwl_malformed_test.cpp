// Damaged and hostile HWL files: every one is either decoded into a buffer of the right size
// or refused with a reason, never read or written outside a buffer (run this suite under the
// sanitizer build to see the second half), and never costs memory its bytes do not justify.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <random>
#include <sstream>

#include "engine/io_error.h"
#include "hwl_fixture.h"
#include "image/hwl_decode.h"
#include "image/hwl_encode.h"

using namespace hwltest;

namespace {
Bytes EncodedPicture(int w, int h, const HwlEncoderSettings& settings, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes rgb(size_t(w * h * 3));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i % 97) * 2 + random() % 16);
  std::ostringstream out;
  HwlEncodeRgb(out, rgb.data(), w, h, settings);
  const std::string text = out.str();
  return Bytes(text.begin(), text.end());
}

std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds = {WorkedExampleFile(), GreyishColourFile()};
  HwlEncoderSettings settings;
  settings.levels = 2;
  seeds.push_back(EncodedPicture(16, 16, settings, 1));
  settings.valueBits[0] = 3;
  settings.valueBits[1] = 1;
  settings.valueBits[2] = 5;
  settings.threshold = 4;
  seeds.push_back(EncodedPicture(32, 16, settings, 2));
  settings.grey = true;
  settings.levels = 0;
  seeds.push_back(EncodedPicture(8, 8, settings, 3));
  return seeds;
}

bool DecodesCleanly(const Bytes& file, std::string* problem) {
  std::vector<uint8_t> pixels;
  HwlHeader header;
  if (!DecodeHwlBytes(file.data(), file.size(), &pixels, &header, problem)) {
    EXPECT_FALSE(problem->empty());
    return false;
  }
  EXPECT_EQ(pixels.size(), HwlPixelBytes(header));
  return true;
}
}  // namespace

TEST(HwlMalformed, MutatedFilesDecodeOrAreRefused) {
  const std::vector<Bytes> seeds = Seeds();
  for (const Bytes& seed : seeds) {
    std::string problem;
    ASSERT_TRUE(DecodesCleanly(seed, &problem)) << problem;
  }
  std::mt19937 random(2024);
  int refused = 0;
  const int rounds = 4000;
  for (int round = 0; round < rounds; ++round) {
    Bytes file = seeds[random() % seeds.size()];
    const int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes; ++i) {
      switch (random() % 5) {
        case 0:  // a byte anywhere
          file[random() % file.size()] = uint8_t(random());
          break;
        case 1:  // a header byte: sizes, depth, levels, counts, widths
          file[3 + random() % (HwlHeaderSize - 3)] = uint8_t(random());
          break;
        case 2:  // one flipped bit in the streams
          file[HwlHeaderSize + random() % (file.size() - HwlHeaderSize)] ^=
              uint8_t(1u << (random() % 8));
          break;
        case 3:  // cut short
          file.resize(std::max<size_t>(1, file.size() - 1 - random() % 8));
          break;
        default:  // junk appended
          for (int k = int(random() % 16); k > 0; --k) file.push_back(uint8_t(random()));
      }
      if (file.size() < 8) break;
    }
    std::string problem;
    refused += !DecodesCleanly(file, &problem);
    std::istringstream stream(std::string(file.begin(), file.end()));
    HwlHeader header;
    HwlPlanes planes;
    try {
      ReadHwlStreamPlanes(stream, &header, &planes, &problem);
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), "Read past end of file");
    }
  }
  // Most damage is caught; a flipped value bit legitimately decodes to other pixels.
  EXPECT_GT(refused, rounds / 4);
}

TEST(HwlMalformed, HugeClaimsCostNothingUntilTheirBytesExist) {
  struct Row { const char* what; void (*change)(HwlHeader&); const char* problem; };
  const Row rows[] = {
      {"four billion symbols", [](HwlHeader& h) { h.symbolCount[0] = 0xFFFFFFFF; },
       "Read past end of file"},
      {"four billion values", [](HwlHeader& h) { h.valueCount[0] = 0xFFFFFFFF; },
       "Read past end of file"},
      {"a huge picture from four symbols",
       [](HwlHeader& h) { h.width = h.height = 65534; },
       "plane 0 has too few symbols (4) to fill 4294705156 coefficients"},
  };
  ScratchDir dir("huge");
  for (const Row& row : rows) {
    HwlHeader header = HwlParseHeader(WorkedExampleFile().data());
    row.change(header);
    Bytes file = WorkedExampleFile();
    HwlStoreHeader(header, file.data());
    std::string problem;
    EXPECT_FALSE(DecodesCleanly(file, &problem)) << row.what;
    EXPECT_EQ(problem, row.problem) << row.what;
    // From a file the missing bytes are the run time's read error, before any allocation.
    const std::string path = dir.File("huge.hwl", file);
    std::vector<uint8_t> pixels;
    try {
      const bool decoded = DecodeHwlFile(path.c_str(), &pixels, &header, true, &problem);
      EXPECT_FALSE(decoded) << row.what;
      EXPECT_EQ(problem, row.problem) << row.what;
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), row.problem) << row.what;
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(HwlMalformed, APictureTooLargeToAllocateIsRefused) {
  // 16384 x 16384 grey in 262144 longest runs: a 384 KiB file whose decoding needs gigabytes.
  // The child process may map no more than 512 MiB, so the working planes cannot be had.
  HwlHeader header;
  header.width = header.height = 16384;
  header.bitsPerPixel = 8;
  header.valueBits[0] = 8;
  const uint32_t runs = (16384u * 16384u) / 1024u;
  header.symbolCount[0] = 2 * runs;
  header.valueCount[0] = runs;
  const Bytes file = BuildHwl(header, {{1.0, 1.0}},
                              {Bytes(runs / 2, 0xDD), Bytes(runs, 0xFF)});
  auto decodeWithLittleMemory = [&file] {
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = 512u << 20;
    setrlimit(RLIMIT_AS, &limit);
    std::string problem;
    std::vector<uint8_t> pixels;
    HwlHeader read;
    const bool decoded = DecodeHwlBytes(file.data(), file.size(), &pixels, &read, &problem);
    std::exit(!decoded && problem.find("cannot be allocated") != std::string::npos ? 0 : 3);
  };
  EXPECT_EXIT(decodeWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}
#endif
