// The hwl tool end to end: encode a PNG, look into the file, decode it back, and the exit
// codes and untouched outputs of every failure.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "hwl_fixture.h"
#include "image/hwl_encode.h"
#include "image/hwl_format.h"
#include "tools/hwl/picture_file.h"
#include "tools/hwl/settings_search.h"

using namespace hwltest;

namespace {
// CL_BINARY_DIR has to be a string literal naming the build tree. The tests start the built
// program from there, so it must exist before they run.
const std::string Tool = std::string(CL_BINARY_DIR) + "/tools/hwl/hwl";

// The exit code together with whatever the run printed; normal output and error output arrive
// merged in `out`.
struct ToolRun {
  int code;
  std::string out;
};

// Runs the tool through the shell and waits for it. The shell splits `args` at spaces, so a path
// handed in must not contain one.
ToolRun Hwl(const std::string& args) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // capture. Within one process the runs follow one another, so one name is enough.
  const std::string outFile = fs::temp_directory_path() / ("cl-hwl-tool-" +
                                                           std::to_string(getpid()) + ".txt");
  // The order of the redirections matters: stdout goes to the file first, then stderr is pointed
  // at the same place. Swapped, the error messages would miss the file and the message checks
  // would fail.
  const int status = std::system((Tool + " " + args + " >" + outFile + " 2>&1").c_str());
  const Bytes out = ReadBytes(outFile);
  fs::remove(outFile);
  // `system` returns a wait status, not an exit code, so it has to be unpacked. A shell that did
  // not exit normally gives -1, which matches no code the tests expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end())};
}

// A 64 x 32 picture with smooth colour and a hard edge, written as PNG.
std::string PngPicture(const ScratchDir& dir, Bytes* rgb) {
  // The sides limit the wavelet levels: L levels need both sides to be multiples of 2^(L+1). 32 is
  // 2^5, so 4 levels are the most this picture takes.
  const int w = 64, h = 32;
  rgb->resize(size_t(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &(*rgb)[size_t((y * w + x) * 3)];
      // No channel wraps around, which would add edges that are not meant: red ends at 63 * 4 =
      // 252, green at 31 * 8 = 248 left of column 40, and blue stays within 97 to 191.
      p[0] = uint8_t(x * 4);
      p[1] = uint8_t(x < 40 ? y * 8 : 250);
      p[2] = uint8_t(128 + (x - y));
    }
  return dir.File("in.png", EncodePng(rgb->data(), w, h, 3));
}

// A 32 x 32 checkerboard of 4 x 4 squares in four colours, each row of squares shifted by one:
// the old default settings gave it back as diagonal rainbow bands (12.7 dB).
Bytes FourColourChecker() {
  const uint8_t colours[4][3] = {{0, 0, 255}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}};
  Bytes rgb(32 * 32 * 3);
  // The + 8 keeps the colour index from going negative: x / 4 - y / 4 runs from -7 to 7, so the
  // sum is 1 to 15 before % 4. At x = 0, y = 4 it is 7 % 4 = 3, green.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[size_t((y * 32 + x) * 3 + c)] = colours[(x / 4 - y / 4 + 8) % 4][c];
  return rgb;
}

// The PSNR the tool printed, or -1.
double PrintedPsnr(const std::string& out) {
  const size_t at = out.find("PSNR ");
  if (at == std::string::npos) return -1;
  // An exact picture prints "inf"; it becomes 1e9 so that a "at least N dB" check passes. The -1
  // for a missing figure fails the same check.
  return out.compare(at + 5, 3, "inf") == 0 ? 1e9 : std::atof(out.c_str() + at + 5);
}
}  // namespace

TEST(HwlTool, EncodeInfoDecodeRoundTrip) {
  ScratchDir dir("tool-roundtrip");
  Bytes rgb;
  const std::string png = PngPicture(dir, &rgb);
  const std::string hwl = (dir.path / "p.hwl").string();
  ToolRun run = Hwl("encode " + png + " " + hwl + " --levels 2 --bits 8,7,7");
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("levels 2, bits 8,7,7"), std::string::npos) << run.out;
  const HwlHeader header = HwlParseHeader(ReadBytes(hwl).data());
  EXPECT_EQ(header.width, 64);
  EXPECT_EQ(header.height, 32);
  EXPECT_EQ(header.bitsPerPixel, 24);
  EXPECT_EQ(header.valueBits[2], 7);

  run = Hwl("info " + hwl);
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("decodable   yes"), std::string::npos) << run.out;

  const std::string raw = (dir.path / "p.raw").string();
  ASSERT_EQ(Hwl("decode " + hwl + " " + raw).code, 0);
  const Bytes pixels = ReadBytes(raw);
  ASSERT_EQ(pixels.size(), 64u * 32 * 4);
  int worst = 0;
  // The raw buffer holds blue, green, red and a zero byte per pixel, while `rgb` starts with red.
  // Index 4 * i + 2 - c turns that round: c = 0 reads byte 2, red.
  for (size_t i = 0; i < 64 * 32; ++i) {
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(pixels[4 * i + 2 - c] - rgb[3 * i + c]));
    EXPECT_EQ(pixels[4 * i + 3], 0);
  }
  // The coding is lossy at these widths, so the test bounds the worst channel error instead of
  // asking for equality.
  EXPECT_LE(worst, 12);

  // The PNG holds the same pixels as the raw buffer.
  const std::string decodedPng = (dir.path / "p.png").string();
  // The same command writes a PNG here because the output name's extension selects the format.
  ASSERT_EQ(Hwl("decode " + hwl + " " + decodedPng).code, 0);
  RgbPicture back;
  std::string problem;
  ASSERT_TRUE(LoadRgbPicture(decodedPng, &back, &problem)) << problem;
  for (size_t i = 0; i < 64 * 32; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(back.rgb[3 * i + c], pixels[4 * i + 2 - c]);
}

TEST(HwlTool, GreyEncodeWritesOneBytePerPixel) {
  ScratchDir dir("tool-grey");
  Bytes rgb;
  const std::string png = PngPicture(dir, &rgb);
  const std::string hwl = (dir.path / "g.hwl").string(), raw = (dir.path / "g.raw").string();
  ASSERT_EQ(Hwl("encode " + png + " " + hwl + " --grey").code, 0);
  EXPECT_EQ(HwlParseHeader(ReadBytes(hwl).data()).bitsPerPixel, 8);
  ASSERT_EQ(Hwl("decode " + hwl + " " + raw).code, 0);
  // Grey raw output has neither padding nor a fourth byte: 64 * 32 = 2048 bytes, against 8192 for
  // the colour picture.
  EXPECT_EQ(ReadBytes(raw).size(), 64u * 32);
}

TEST(HwlTool, PsnrSearchReachesTheTargetWithASmallerFile) {
  ScratchDir dir("tool-psnr");
  Bytes rgb;
  const std::string png = PngPicture(dir, &rgb);
  const std::string full = (dir.path / "full.hwl").string();
  const std::string small = (dir.path / "small.hwl").string();
  ASSERT_EQ(Hwl("encode " + png + " " + full).code, 0);
  const ToolRun run = Hwl("encode " + png + " " + small + " --psnr 30");
  ASSERT_EQ(run.code, 0) << run.out;
  // The position is checked before use, because npos + 5 would wrap round to a small offset and
  // `atof` would read unrelated text.
  const size_t at = run.out.find("PSNR ");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_GE(std::atof(run.out.c_str() + at + 5), 30.0) << run.out;
  EXPECT_LT(ReadBytes(small).size(), ReadBytes(full).size());
}

TEST(HwlTool, DefaultSettingsFollowThePictureAndGivenOnesStayAsTheyWere) {
  ScratchDir dir("tool-defaults");
  Bytes rgb;
  const std::string gradient = PngPicture(dir, &rgb);
  const Bytes checkerRgb = FourColourChecker();
  const std::string checker = dir.File("checker.png", EncodePng(checkerRgb.data(), 32, 32, 3));
  const std::string hwl = (dir.path / "out.hwl").string();
  // Without any setting the tool has to choose ones that suit both a smooth picture and a
  // hard-edged one, with no warning for either.
  for (const std::string& png : {gradient, checker}) {
    const ToolRun run = Hwl("encode " + png + " " + hwl);
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_GE(PrintedPsnr(run.out), 40.0) << png << "\n" << run.out;
    EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
  }
  // Any one setting given: the others keep their old defaults (levels up to 4, 8 bits, no
  // threshold), byte for byte.
  HwlEncoderSettings old;
  // A 32 x 32 picture allows exactly 4 levels, so the "up to 4" default is not reduced here. The
  // remaining fields keep the values HwlEncoderSettings starts with.
  old.levels = 4;
  std::ostringstream expected;
  HwlEncodeRgb(expected, checkerRgb.data(), 32, 32, old);
  // Each option repeats the value it would have had by default. The file can only match if naming
  // a single option is enough to turn off the choice made from the picture.
  for (const char* given : {"--bits 8", "--levels 4", "--threshold 0"}) {
    ASSERT_EQ(Hwl("encode " + checker + " " + hwl + " " + given).code, 0) << given;
    const Bytes file = ReadBytes(hwl);
    EXPECT_EQ(std::string(file.begin(), file.end()), expected.str()) << given;
  }
}

TEST(HwlTool, SearchOverLevelsOnThreadsTakesTheSmallestOfEachLevelsOwnSearch) {
  ScratchDir dir("tool-levels");
  Bytes rgb;
  RgbPicture picture;
  std::string problem;
  ASSERT_TRUE(LoadRgbPicture(PngPicture(dir, &rgb), &picture, &problem)) << problem;
  const SearchSpace space = DefaultSearchSpace(picture.width, picture.height, false);
  // Levels 0 to 4, the five that a height of 32 permits.
  ASSERT_EQ(space.levels.size(), 5u);
  for (double target : {35.0, 200.0}) {  // reached, and out of reach
    EncodeResult expected;
    bool anyReached = false;
    // Builds the reference answer one level at a time, each search confined to a single level, for
    // comparison with the combined search below.
    for (int levels : space.levels) {
      SearchSpace one = space;
      one.levels = {levels};
      EncodeResult result;
      const bool reached = SearchSmallestFile(picture, target, one, &result);
      // Once some level has reached the target, only another that reaches it with a strictly
      // smaller file wins, so a tie keeps the earlier level. Until then the first to reach it
      // wins, or else the higher PSNR; level 0 is taken unconditionally to give the comparison a
      // start.
      const bool better = anyReached ? reached && result.file.size() < expected.file.size()
                                     : reached || levels == 0 || result.psnr > expected.psnr;
      if (better) expected = result;
      // Updated after the comparison, which needs the state before this level. Otherwise the first
      // result to reach the target would have to beat the size of one that had missed it.
      anyReached = anyReached || reached;
    }
    EncodeResult result;
    EXPECT_EQ(SearchSmallestFileByLevels(picture, target, space, &result), anyReached) << target;
    // Comparing the bytes, not just the sizes, means the order in which threads finish must not
    // affect the result. It also holds for 200 dB, where the search reports failure yet still
    // hands back its best attempt.
    EXPECT_EQ(result.file, expected.file) << target;
  }
}

TEST(HwlTool, EncodeNotesWhatItDropsAndWarnsOfAnUnfaithfulPicture) {
  ScratchDir dir("tool-notes");
  Bytes rgba(16 * 16 * 4, 200);
  // Even pixels get alpha 128 and odd ones 255, which makes the 128 of 256 in the expected note.
  for (size_t i = 0; i < 16 * 16; ++i) rgba[4 * i + 3] = i % 2 ? 255 : 128;
  const std::string translucent = dir.File("alpha.png", EncodePng(rgba.data(), 16, 16, 4));
  // The alpha channel stays but is now fully opaque, so the note must depend on the alpha values
  // and not on the channel being there.
  for (size_t i = 0; i < 16 * 16; ++i) rgba[4 * i + 3] = 255;
  const std::string opaque = dir.File("opaque.png", EncodePng(rgba.data(), 16, 16, 4));
  const Bytes checkerRgb = FourColourChecker();
  const std::string checker = dir.File("checker.png", EncodePng(checkerRgb.data(), 32, 32, 3));
  const std::string out = (dir.path / "out.hwl").string();
  struct Row { std::string args; std::string message; bool said; };
  const Row rows[] = {
      {"encode " + translucent + " " + out,
       "hwl: note: " + translucent + ": 128 of 256 pixels are not opaque; HWL keeps no alpha",
       true},
      {"encode " + opaque + " " + out, "hwl: note:", false},
      {"encode " + checker + " " + out + " --levels 1",
       "hwl: warning: " + out + ": PSNR 12.69 dB is below 30 dB", true},
      {"encode " + checker + " " + out + " --levels 0", "hwl: warning:", false},
  };
  for (const Row& row : rows) {
    const ToolRun run = Hwl(row.args);
    // Notes and warnings are advice only: the exit code stays 0 even for the picture at 12.69 dB.
    EXPECT_EQ(run.code, 0) << row.args << "\n" << run.out;
    EXPECT_EQ(run.out.find(row.message) != std::string::npos, row.said)
        << row.args << "\n" << run.out;
  }
}

TEST(HwlTool, FailuresExitNonZeroAndWriteNothing) {
  ScratchDir dir("tool-fail");
  Bytes rgb;
  const std::string png = PngPicture(dir, &rgb);
  Bytes bad = WorkedExampleFile();
  // Byte 8 follows the three magic bytes, two for each side and one for the depth.
  bad[8] = 17;  // levels
  const std::string badFile = dir.File("bad.hwl", bad);
  const Bytes whole = WorkedExampleFile();
  const std::string shortFile = dir.File("short.hwl", Bytes(whole.begin(), whole.end() - 1));
  // These odd-sized pictures reuse the start of the 64 x 32 buffer. 21 * 13 * 3 = 819 bytes is the
  // largest need, well within its 6144; the content does not matter, only the size.
  const std::string odd = dir.File("odd.png", EncodePng(rgb.data(), 21, 13, 3));
  const std::string oddWidth = dir.File("odd-width.png", EncodePng(rgb.data(), 21, 12, 3));
  const std::string oneHigh = dir.File("one-high.png", EncodePng(rgb.data(), 256, 1, 3));
  // An ancillary chunk after IHDR announcing a gigabyte in a file of a few hundred bytes.
  Bytes huge = EncodePng(rgb.data(), 16, 16, 3);
  // The first four bytes are the chunk length, most significant first: 0x3fffffff is the
  // 1073741823 that the expected message quotes.
  const uint8_t chunk[] = {0x3f, 0xff, 0xff, 0xff, 'b', 'K', 'G', 'D', 0x02, 0x2d, 0xde, 0xfe};
  // Offset 33 is the first byte after IHDR: 8 bytes of signature, then 4 of length, 4 of type, 13
  // of data and 4 of checksum.
  huge.insert(huge.begin() + 33, chunk, chunk + sizeof chunk);
  const std::string hugeChunk = dir.File("huge-chunk.png", huge);
  const std::string text = dir.File("text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  const std::string out = (dir.path / "out").string();
  struct Row { std::string args; int code; const char* message; std::string output; };
  // Exit code 2 marks a mistake in the command line, 1 an input or request that cannot be served,
  // and 217 a read error. The .bmp row pairs a damaged input with a bad output name and expects 2,
  // so the name's complaint must win.
  const Row rows[] = {
      {"", 2, "no command", ""},
      {"frobnicate", 2, "unknown command", ""},
      {"decode " + badFile + " " + out + ".png", 1, "levels 17 above 16", out + ".png"},
      {"decode " + shortFile + " " + out + ".raw", 217, "Read past end of file", out + ".raw"},
      {"decode " + (dir.path / "none.hwl").string() + " " + out + ".raw", 217,
       "File not found", out + ".raw"},
      {"decode " + badFile + " " + out + ".bmp", 2, "writes .png or .raw", out + ".bmp"},
      {"encode " + png + " " + out + ".hwl --levels 9", 1, "is not a multiple of 1024",
       out + ".hwl"},
      {"encode " + png + " " + out + ".hwl --bits 9", 2, "--bits takes a whole number in 1..8",
       out + ".hwl"},
      {"encode " + png + " " + out + ".hwl --bits 8,8", 2, "B or Y,U,V", out + ".hwl"},
      {"encode " + png + " " + out + ".hwl --threshold -1", 2, "at least 0", out + ".hwl"},
      {"encode " + png + " " + out + ".hwl --psnr 30 --bits 4", 2, "drop --bits", out + ".hwl"},
      {"encode " + odd + " " + out + ".hwl", 1, "size 21x13: width 21 and height 13 are odd",
       out + ".hwl"},
      {"encode " + oddWidth + " " + out + ".hwl", 1, "size 21x12: width 21 is odd; HWL",
       out + ".hwl"},
      {"encode " + oneHigh + " " + out + ".hwl", 1, "size 256x1: height 1 is odd; HWL",
       out + ".hwl"},
      {"encode " + badFile + " " + out + ".hwl", 1, "cannot read the picture (unknown image type)",
       out + ".hwl"},
      {"encode " + text + " " + out + ".hwl", 1, "cannot read the picture (unknown image type)",
       out + ".hwl"},
      {"encode " + hugeChunk + " " + out + ".hwl", 1,
       "cannot read the picture (chunk bKGD at byte 33 announces 1073741823 bytes; ",
       out + ".hwl"},
      {"encode " + (dir.path / "none.png").string() + " " + out + ".hwl", 217,
       "none.png: File not found", out + ".hwl"},
      {"encode " + dir.path.string() + " " + out + ".hwl", 217, ": Read past end of file",
       out + ".hwl"},
      {"encode " + png + " " + out + ".hwl --psnr 200", 1, "no settings reach", out + ".hwl"},
      {"info " + badFile, 1, "decodable   no: levels 17 above 16", ""},
  };
  for (const Row& row : rows) {
    const ToolRun run = Hwl(row.args);
    EXPECT_EQ(run.code, row.code) << row.args << "\n" << run.out;
    EXPECT_NE(run.out.find(row.message), std::string::npos) << row.args << "\n" << run.out;
    // Rows without an output name have nothing to look for.
    if (!row.output.empty()) {
      EXPECT_FALSE(fs::exists(row.output)) << row.args;
    }
  }
  // Only the input files are left: no temporary or partial output anywhere.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path)) files += entry.is_regular_file();
  // The eight files are the ones written at the top of this test, so adding an input there means
  // raising this number. The captured tool output lies outside this folder and does not count.
  EXPECT_EQ(files, 8u);
}
