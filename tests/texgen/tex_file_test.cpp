// .tex files: reading, the checks before a replay, the pixel buffer, the texgen render
// command, and golden renders of mixed recipes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io_error.h"
#include "layer_fixture.h"
#include "texgen/layers.h"
#include "texgen/tex_file.h"
#include "tools/texgen/render.h"

namespace {

// Writes small recipes as .tex files in the temporary directory, replays them and checks the
// pixels or the error. A test fills the lists of a Recipe with Entry values, RecipeBytes turns
// them into file bytes, WriteFile stores these, and Render or LoadFailure loads the file through
// loadTexFile. The layers and randSeed are global, so Render sets the random state to 0 before
// each load, which keeps results independent of the order of the tests. The last test calls the
// command functions instead and looks at their exit codes, messages and output files.
struct Entry {
  int32_t code;
  OpParams params;
};

// Five histories built from lists of entries; slots past each list stay zero.
struct Recipe {
  // The index selects the list an entry is stored in, not the layer it draws on. That comes from
  // the entry's own parameters, so an entry in list 3 may write layer 4.
  std::vector<Entry> layer[TexLayerCount];
};

std::vector<uint8_t> RecipeBytes(const Recipe& recipe) {
  std::vector<LayerHistory> h(TexLayerCount);
  for (LayerHistory& one : h) one = LayerHistory{};
  for (int l = 0; l < TexLayerCount; ++l) {
    // A list may hold at most 100 entries, as many as a history has slots; the loop below relies
    // on the caller for that.
    h[l].count = static_cast<int32_t>(recipe.layer[l].size());
    for (size_t j = 0; j < recipe.layer[l].size(); ++j) {
      h[l].codes[j] = recipe.layer[l][j].code;
      h[l].params[j] = recipe.layer[l][j].params;
    }
  }
  return encodeTexHistories(h.data());
}

std::string TempPath(const std::string& name) { return ::testing::TempDir() + "texfile_" + name; }

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = TempPath(name);
  // The stream is flushed and closed when the function returns, so the caller can read the file at
  // once. Using a name again replaces the earlier file.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<uint8_t> Render(const std::string& path, int32_t size) {
  randSeed = 0;
  std::vector<uint8_t> pixels;
  loadTexFile(pixels, path, size, size, true);
  return pixels;
}

std::string LoadFailure(const std::string& path) {
  // Only an IoError becomes text here; another exception would travel on and fail the calling
  // test.
  try {
    Render(path, 16);
  } catch (const IoError& e) {
    return e.what();
  }
  // Equals none of the expected messages, so a load that wrongly succeeds shows up as a readable
  // mismatch.
  return "(no failure)";
}

bool AllBlack(const std::vector<uint8_t>& pixels) {
  // The fourth byte of each pixel is tested along with the colours, so it has to be 0 as well.
  for (uint8_t b : pixels)
    if (b != 0) return false;
  return true;
}

TEST(TexFile, ZerosAndEmptyResultLayerGiveBlack) {
  EXPECT_TRUE(AllBlack(Render(WriteFile("zeros.tex", std::vector<uint8_t>(TexFileBytes)), 16)));
  // Lists in layers 0 … 3 do not show unless one of them writes layer 4.
  Recipe r;
  r.layer[1] = {{4, Params({1, 200, 100, 50})}};
  r.layer[2] = {{30, Params({1, 2})}};
  EXPECT_TRUE(AllBlack(Render(WriteFile("lower.tex", RecipeBytes(r)), 16)));
  // Run in layer order, list 1 fills layer 1 with 200, 100, 50, list 2 inverts it into layer 2 as
  // 55, 155, 205, and this entry inverts that back to 200, 100, 50 in layer 4, where it shows.
  r.layer[3] = {{30, Params({2, 4})}};
  EXPECT_FALSE(AllBlack(Render(WriteFile("lower4.tex", RecipeBytes(r)), 16)));
}

TEST(TexFile, PixelByteOrderIsBlueGreenRedZero) {
  Recipe r;
  // Three different channel values make any swap visible: red is 0x12, green 0x34 and blue 0x56.
  r.layer[4] = {{4, Params({4, 0x12, 0x34, 0x56})}};
  const std::vector<uint8_t> pixels = Render(WriteFile("order.tex", RecipeBytes(r)), 4);
  ASSERT_EQ(pixels.size(), 4u * 4 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(pixels[i + 0], 0x56);
    EXPECT_EQ(pixels[i + 1], 0x34);
    EXPECT_EQ(pixels[i + 2], 0x12);
    EXPECT_EQ(pixels[i + 3], 0x00);
  }
}

TEST(TexFile, BytesPastTheHistoriesAndEntriesPastCountAreIgnored) {
  Recipe r;
  r.layer[4] = {{0, Params({4, 4, 1234, 256, 1})}, {33, Params({4, 4})}};
  std::vector<uint8_t> bytes = RecipeBytes(r);
  const std::vector<uint8_t> expected = Render(WriteFile("base.tex", bytes), 32);
  // An entry past count that would break every limit, and garbage after the file.
  LayerHistory h[TexLayerCount];
  decodeTexHistories(bytes.data(), h);
  // Count stays 2, so slot 2 is the first unused one. Within the count this entry would be
  // refused, as neither layer 9 nor quadrant 99 exists.
  h[4].codes[2] = 46;
  h[4].params[2] = Params({9, 9, 99});
  bytes = encodeTexHistories(h);
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_EQ(Render(WriteFile("tail.tex", bytes), 32), expected);
}

TEST(TexFile, EncodeDecodeKeepEveryByte) {
  std::vector<uint8_t> bytes(TexFileBytes);
  // Adding i >> 8 changes the pattern from one block of 256 bytes to the next, so bytes read from
  // the wrong block do not pass as the right ones.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
  LayerHistory h[TexLayerCount];
  // Arbitrary bytes also land in float fields, where they may form NaNs, so both directions must
  // carry the bits over unchanged. A history takes 4 bytes of count, 400 of codes and 4,000 of
  // parameters; the second one therefore starts at byte 4,404 with its count.
  decodeTexHistories(bytes.data(), h);
  EXPECT_EQ(encodeTexHistories(h), bytes);
  // Little-endian fields at their offsets.
  EXPECT_EQ(static_cast<uint32_t>(h[1].count),
            uint32_t(bytes[4404]) | uint32_t(bytes[4405]) << 8 | uint32_t(bytes[4406]) << 16 |
                uint32_t(bytes[4407]) << 24);
}

TEST(TexFile, UnreadableFilesFailBeforeAnyOperation) {
  Recipe r;
  r.layer[0] = {{6, Params({0, 999, 3, 1})}};  // would set randSeed to 999
  std::vector<uint8_t> bytes = RecipeBytes(r);
  bytes.pop_back();  // 22,019 bytes
  const std::string shortPath = WriteFile("short.tex", bytes);
  struct Case {
    std::string path;
    std::string text;
  };
  for (const Case& c : {Case{shortPath, "Read past end of file"},
                        Case{TempPath("missing.tex"), "File not found"},
                        Case{WriteFile("empty.tex", {}), "Read past end of file"}}) {
    EXPECT_EQ(LoadFailure(c.path), c.text) << c.path;
    EXPECT_EQ(randSeed, 0u) << "nothing ran";
    EXPECT_TRUE(layers[0].empty()) << "the layers are released after a failure";
  }
}

TEST(TexFile, RefusalsNameFileLayerEntryOperationAndValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int layer;
    std::vector<Entry> entries;
    std::string message;  // after "<path>: "
  };
  // Entries are numbered from 0, and the layer named is the list that holds the entry, whatever
  // layer it would write. The bad second entry of list 2 is thus reported as layer 2, entry 1.
  const std::vector<Case> cases = {
      {2, {{4, Params({2, 1, 1, 1})}, {0, Params({2, 0, 1, 256})}},
       "layer 2, entry 1, subPlasma: step 0 outside 1..4096"},
      {0, {{5, Params({0, 8, 0})}}, "layer 0, entry 0, checkerBoardLayer: cell height 0 below 1"},
      {4, {{6, Params({4, 1, 17})}}, "layer 4, entry 0, blobsLayer: count 17 outside 0..16"},
      {3, {{46, Params({3, 3, 0})}}, "layer 3, entry 0, kaleidLayer: quadrant 0 outside 1..4"},
      {1, {{44, Params({1, 1, 5, -1})}}, "layer 1, entry 0, noiseDistort: bits -1 outside 0..16"},
      {1, {{37, Params({1, 1, -1})}}, "layer 1, entry 0, motionBlur: radius -1 outside 0..2048"},
      {1, {{41, Params({1, 1, 3, 0})}},
       "layer 1, entry 0, twirlLayer: radius scale 0 is too close to 0 (must be at least "
       "5.96046448e-08 from it)"},
      {4, {{33, Params({6, 4})}}, "layer 4, entry 0, blurLayer: src 6 outside 0..5"},
      {4, {{10, Params({0, 1, 5, 1, 1})}}, "layer 4, entry 0, addLayers: dst 5 outside 0..4"},
      {4, {{20, Params({0, 4, 1, nan, 1})}},
       "layer 4, entry 0, scaleLayerRGB: green factor nan is not a finite number"},
      {0, {{8, Params({0, 5e9f, 30})}},
       "layer 0, entry 0, cellMachine: seed 5e+09 does not fit in 32 bits"},
  };
  for (const Case& c : cases) {
    Recipe r;
    r.layer[c.layer] = c.entries;
    const std::string path = WriteFile("bad.tex", RecipeBytes(r));
    EXPECT_EQ(LoadFailure(path), path + ": " + c.message);
  }
  // Counts outside 0 … 100.
  for (int32_t count : {101, -1, 1 << 30}) {
    std::vector<uint8_t> bytes(TexFileBytes);
    LayerHistory h[TexLayerCount] = {};
    // A wrong count has to be caught before it limits a loop over the 100 slots, since 2^30 would
    // run far past them. The message names no entry because the list itself is refused.
    h[3].count = count;
    bytes = encodeTexHistories(h);
    const std::string path = WriteFile("count.tex", bytes);
    EXPECT_EQ(LoadFailure(path),
              path + ": layer 3: count " + std::to_string(count) + " outside 0..100");
  }
}

TEST(TexFile, CountOfOneHundredIsAccepted) {
  Recipe r;
  for (int i = 0; i < 100; ++i) r.layer[4].push_back({30, Params({4, 4})});
  // Replacing the first entry instead of adding one keeps the total at 100, the highest count
  // accepted.
  r.layer[4][0] = {4, Params({4, 10, 20, 30})};
  const std::vector<uint8_t> pixels = Render(WriteFile("full.tex", RecipeBytes(r)), 4);
  // Colour, then 99 inversions: inverted.
  EXPECT_EQ(pixels[0], 255 - 30);
  // Index 2 is red, the first colour parameter of code 4, so 10 becomes 245.
  EXPECT_EQ(pixels[2], 255 - 10);
}

// 64-bit FNV-1a of a render: a small, stable fingerprint of every byte.
uint64_t Fingerprint(const std::vector<uint8_t>& bytes) {
  // The start value and the multiplier are part of the stored fingerprints; changing either one
  // invalidates all the golden numbers.
  uint64_t h = 1469598103934665603ull;
  // Each byte is mixed in before the multiplication, so the order of the bytes counts and not just
  // their values. The product wraps at 64 bits, which is well defined for unsigned types.
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Production-like recipes mixing the families, rendered at 256 x 256; the fingerprints were
// taken from renders checked by eye (texgen layers) after the operations' own tests passed.
// A change here means pixels changed somewhere in the chain.
std::vector<std::pair<Recipe, uint64_t>> GoldenRecipes() {
  std::vector<std::pair<Recipe, uint64_t>> out;
  Recipe checkers;  // red checkers with a soft plasma light
  checkers.layer[0] = {{5, Params({0, 32, 32, 200, 30, 20, 90, 10, 10})}, {33, Params({0, 0})}};
  checkers.layer[1] = {{0, Params({1, 32, 777, 256, 0})}, {31, Params({1, 1})}};
  // Combines layers 0 and 1, drawn by the lists before it, into the result layer 4; the next entry
  // then works on layer 4 in place.
  checkers.layer[4] = {{11, Params({0, 1, 4, 1.5f, 1.2f})}, {34, Params({4, 4})}};
  out.push_back({checkers, 13401246601948226287ull});
  Recipe noise;  // perlin noise, wood rings, blobs, median, tilable
  noise.layer[0] = {{2, Params({0, 64, 4242, 256, 140, 6, 1})}, {32, Params({0, 0, 3})}};
  noise.layer[1] = {{6, Params({1, 17, 12, 1})}, {39, Params({1, 1})}};
  noise.layer[4] = {{10, Params({0, 1, 4, 0.6f, 0.6f})}, {38, Params({4, 4, 24})},
                    {37, Params({4, 4, 3})}};
  out.push_back({noise, 6311540388179435285ull});
  Recipe fractal;  // mandelbrot, sine plasma, particle, cells, edges, distortions, colour
  fractal.layer[0] = {{7, Params({0, -2.2f, -1.4f, 0.8f, 1.4f})}, {36, Params({0, 0})}};
  fractal.layer[1] = {{1, Params({1, 0.05f, 0.11f, 300.0f})}, {41, Params({1, 1, 2.0f, 1.0f})}};
  fractal.layer[2] = {{3, Params({2, 0.8f})}, {8, Params({3, 77, 30})}, {35, Params({3, 3})}};
  fractal.layer[4] = {{13, Params({0, 1, 4, 1.0f, 0.9f})}, {50, Params({4, 4})},
                      {21, Params({4, 4, 1.3f, 0.8f, 1.0f})}, {15, Params({4, 2, 4, 1, 1})},
                      {51, Params({4, 4})}, {40, Params({4, 4, 0.1f, 4.0f, 0.07f, 3.0f})}};
  out.push_back({fractal, 6516404391102259012ull});
  return out;
}

TEST(TexFile, GoldenRenders) {
  int index = 0;
  for (const auto& golden : GoldenRecipes()) {
    // Each recipe gets its own file, so the one behind a failure is not overwritten by the next
    // recipe.
    const std::string path = WriteFile("golden" + std::to_string(index) + ".tex", RecipeBytes(golden.first));
    const std::vector<uint8_t> pixels = Render(path, 256);
    EXPECT_EQ(Fingerprint(pixels), golden.second) << "recipe " << index;
    ++index;
  }
}

// Random recipes of awkward values (limits, negatives, huge, NaN, infinities): each is either
// refused or replayed, never a crash, hang or stray write (run under the sanitizer build).
TEST(TexFile, RandomRecipesAreRefusedOrReplayed) {
  const float awkward[] = {0, 1, -1, 0.5f, 2, 3.99f, 5, 6, 16, 17, 255, 256, -0.0f, 4096, 4097,
                           2048, 1e10f, -3e9f, 1e-30f, 1e30f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  uint32_t state = 2463534242u;
  auto next = [&state]() {  // xorshift: a fixed sequence, independent of the generator's
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  int refused = 0, replayed = 0;
  for (int file = 0; file < 400; ++file) {
    Recipe r;
    for (int l = 0; l < TexLayerCount; ++l) {
      const int count = static_cast<int>(next() % 4);
      for (int j = 0; j < count; ++j) {
        // Codes run from -2 to 53, so some name no operation. Such entries do nothing and are no
        // reason to refuse the file.
        Entry e{static_cast<int32_t>(next() % 56) - 2, {}};
        // About a third of the fields take an awkward value. The others are whole numbers from 0
        // to 5, which often pass as layer numbers and small sizes, so that some recipes get
        // through the checks and are replayed.
        for (float& field : e.params.p)
          field = (next() % 3 == 0) ? awkward[next() % (sizeof awkward / sizeof awkward[0])]
                                    : static_cast<float>(next() % 6);
        r.layer[l].push_back(e);
      }
    }
    const std::string path = WriteFile("random.tex", RecipeBytes(r));
    try {
      Render(path, 16);
      ++replayed;
    } catch (const IoError& e) {
      // rfind with position 0 tests whether the message starts with this text. An IoError from
      // elsewhere, such as a short read, would not name a layer and would fail the test.
      ASSERT_EQ(std::string(e.what()).rfind(path + ": layer ", 0), 0u) << e.what();
      ++refused;
    }
  }
  // Guards the test itself: if the random mix produced only refusals or only replays, half of the
  // behaviour would go unchecked.
  EXPECT_GT(refused, 0);
  EXPECT_GT(replayed, 0);
}

TEST(TexgenRender, WritesRawAndPngAndNothingOnFailure) {
  Recipe r;
  r.layer[4] = {{0, Params({4, 8, 0, 256, 1})}};  // seed 0: needs the fresh random state 0
  const std::string tex = WriteFile("render.tex", RecipeBytes(r));
  const std::string raw = TempPath("render.raw");
  std::ostringstream err;
  randSeed = 1234;  // what an earlier render in the same process might leave
  ASSERT_EQ(TexgenRender(tex, raw, 32, err), 0) << err.str();
  std::ifstream in(raw, std::ios::binary);
  const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), {});
  // The raw output is bare pixels without a header: 32 x 32 x 4 = 4,096 bytes.
  EXPECT_EQ(written.size(), 32u * 32 * 4);
  EXPECT_TRUE(AllBlack(written)) << "seed 0 from a fresh generator draws only zeros";
  EXPECT_EQ(TexgenRender(tex, TempPath("render.png"), 32, err), 0) << err.str();
  EXPECT_EQ(TexgenLayers(tex, TempPath("sheet.png"), 32, err), 0) << err.str();

  // A refused file: exit code 217, the message names the file, nothing written.
  Recipe bad;
  bad.layer[1] = {{46, Params({1, 1, 9})}};
  const std::string badTex = WriteFile("refused.tex", RecipeBytes(bad));
  const std::string out = TempPath("refused.raw");
  // A file left by an earlier run would make the later check for missing output fail.
  std::remove(out.c_str());
  std::ostringstream badErr;
  EXPECT_EQ(TexgenRender(badTex, out, 32, badErr), IoErrorExitCode);
  EXPECT_EQ(badErr.str(),
            "texgen: " + badTex + ": layer 1, entry 0, kaleidLayer: quadrant 9 outside 1..4\n");
  // Opening for reading does not create a file, so a stream that is not good shows that nothing
  // was written.
  EXPECT_FALSE(std::ifstream(out).good());
  std::ostringstream missingErr;
  EXPECT_EQ(TexgenRender(TempPath("nothing.tex"), out, 32, missingErr), IoErrorExitCode);
  EXPECT_EQ(missingErr.str(), "texgen: " + TempPath("nothing.tex") + ": File not found\n");
  // An output that cannot be written.
  std::ostringstream writeErr;
  // The recipe itself is valid here. A failed write returns 1, which a caller can tell apart from
  // IoErrorExitCode for a file that is missing or refused.
  EXPECT_EQ(TexgenRender(tex, TempPath("no/such/dir/x.raw"), 32, writeErr), 1);
  EXPECT_FALSE(writeErr.str().empty());
}

}  // namespace
