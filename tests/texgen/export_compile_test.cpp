// Operation text: the printed form of history entries, the `texgen export` listing and its
// inverse `texgen compile`, which must give back the entries it was made from.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io_error.h"
#include "texgen/dispatch.h"
#include "texgen/export.h"
#include "texgen/layers.h"
#include "texgen/tex_file.h"
#include "tools/texgen/export_compile.h"

namespace {

// Fills p.p from index 0 and leaves the rest at zero through the `= {}`, so a case only spells out
// the leading fields it cares about. Nothing bounds i, so the list must not be longer than the
// array in OpParams.
OpParams params(std::initializer_list<float> values) {
  OpParams p = {};
  int i = 0;
  for (float v : values) p.p[i++] = v;
  return p;
}

TEST(OperationText, PrintsNameAndArguments) {
  struct Case {
    int code;
    OpParams p;
    const char* want;
  };
  // Integer fields are cut toward zero, so colorLayer's -3.7 prints as -3 and -0.5 as 0. A flag is
  // true for exactly 1.0 only: both 2.0 and 0.999 print false. Fractions show up to 15 significant
  // digits of the stored single, hence 0.100000001490116 for 0.1f. mandelBrot holds two corners
  // but prints origin and extent per axis: x from -2 to 1 becomes -2,3, and y from -1.5 to 1.5
  // becomes -1.5,3. Codes without an operation give a single space.
  const Case cases[] = {
      {0, params({0, 4, 1234, 256, 1.0f}), "subPlasma(0,4,1234,256,true);"},
      {0, params({0, 4, 1234, 256, 0.0f}), "subPlasma(0,4,1234,256,false);"},
      {0, params({0, 4, 1234, 256, 2.0f}), "subPlasma(0,4,1234,256,false);"},
      {6, params({1, 7, 16, 0.999f}), "blobsLayer(1,7,16,false);"},
      {7, params({0, -2.0f, -1.5f, 1.0f, 1.5f}), "mandelBrot(0,-2,3,-1.5,3,16);"},
      {3, params({2, 0.1f}), "particle(2,0.100000001490116);"},
      {1, params({0, 16.0f, 0.5f, -1e-7f}), "sinePlasma(0,16,0.5,-1.0000000116861e-07);"},
      {4, params({-3.7f, 3.99f, -0.5f, 300}), "colorLayer(-3,3,0,300);"},
      {5, params({0, 32, 32, 255, 0, 0, 0, 0, 255}), "checkerBoardLayer(0,32,32,255,0,0,0,0,255);"},
      {12, params({0, 1, 2, 0.25f, 1.5f}), "randCombineLayers(0,1,2,0.25,1.5);"},
      {22, params({1, 1, -20, 0, 256}), "adjustLayerRGB(1,1,-20,0,256);"},
      {23, params({0, 3, 120, -0.5f, 1e20f}), "adjustLayerHSV(0,3,120,-0.5,1.00000002004088e+20);"},
      {40, params({0, 1, 0.1f, 2, 0.25f, 3}), "sineDistort(0,1,0.100000001490116,2,0.25,3);"},
      {41, params({4, 4, 1.5f, -2}), "twirlLayer(4,4,1.5,-2);"},
      {42, params({0, 2, 1, 0.5f, -0.5f}), "mapDistort(0,2,1,0.5,-0.5);"},
      {44, params({0, 1, 77, 3}), "noiseDistort(0,1,77,3);"},
      {46, params({2, 2, 4}), "kaleidLayer(2,2,4);"},
      {47, params({0, 1, 64}), "tunnelDistort(0,1,64);"},
      {49, params({3, 4}), "logPolLayer(3,4);"},
      {51, params({1, 0, 9, 9}), "dilateLayer(1,0);"},
      {9, params({1, 2, 3}), " "},
      {18, params({}), " "},
      {27, params({}), " "},
      {52, params({}), " "},
      {-1, params({}), " "},
  };
  for (const Case& c : cases) EXPECT_EQ(operationText(c.code, c.p), c.want) << "code " << c.code;
}

// A decimal comma for the C++ streams of the whole process.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(OperationText, UsesAPointWhateverTheLocaleAndLeavesTheLocaleAlone) {
  // The new locale owns the facet and deletes it with its last reference, so there is no delete
  // here. A locale built from a loose facet has no name, so installing it globally leaves the C
  // library's locale alone; that one has to be switched separately below.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  // The C library's separator too, when the machine has a locale with a comma.
  const std::string previousC = std::setlocale(LC_ALL, nullptr);
  // Stops at the first locale the machine has. If none is installed the C separator stays as it
  // was, and the test still covers the C++ streams.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name) != nullptr) break;
  // Copied into a string because a later setlocale call may overwrite the buffer it returns. This
  // is the state operationText has to leave behind, whichever locale the loop managed to set.
  const std::string during = std::setlocale(LC_ALL, nullptr);
  const std::locale global;

  // With a decimal comma 1.25 would come out as 1,25 and read as two arguments. These checks are
  // EXPECT rather than ASSERT so that a failure still reaches the restoring lines below; otherwise
  // the comma would leak into the tests that follow in this process.
  EXPECT_EQ(operationText(1, params({0, 1.25f, 0.5f, 64})), "sinePlasma(0,1.25,0.5,64);");
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), during);
  EXPECT_TRUE(std::locale() == global);

  std::setlocale(LC_ALL, previousC.c_str());
  std::locale::global(previous);
}

// A scratch directory per test, removed at the end.
class TexgenText : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal. The name it fills in is unique, which keeps parallel runs apart.
    char pattern[] = "/tmp/texgen-text-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  void writeText(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call opens the file. Binary mode keeps line ends such as \r\n exactly as the test wrote
    // them.
    std::ofstream(path(name), std::ios::binary) << text;
  }
  void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened gives an empty vector rather than an error, so two missing files
  // would compare equal. The callers therefore assert the exit codes first.
  std::vector<uint8_t> readBytes(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return std::ifstream(path(name)).good(); }

  std::string dir;
};

// A recipe with every operation, in the form compile writes: integers as whole numbers,
// flags 0 or 1, unread fields 0, everything past the counts 0.
void everyOperation(LayerHistory out[TexLayerCount]) {
  for (int l = 0; l < TexLayerCount; ++l) out[l] = LayerHistory{};
  // Counts operations across all layers. It picks the layer each one goes to and varies the
  // argument values from one operation to the next.
  int n = 0;
  for (const TexOperation& op : texOperations) {
    OpParams p = {};
    for (int k = 0; k < op.argCount; ++k) {
      switch (op.args[k].kind) {
        case TexArgKind::Layer: p.p[k] = static_cast<float>((n + k) % TexLayerCount); break;
        // Where the lower limit is above zero the value is that limit plus 0 to 2; otherwise it
        // runs from 0 to 16. For example n = 3, k = 1 gives 22 % 17 = 5. Whole numbers this small
        // are exact in a float, which the byte comparison after compiling relies on.
        case TexArgKind::Int: p.p[k] = static_cast<float>(op.args[k].lo > 0 ? op.args[k].lo + n % 3 : (n * 7 + k) % 17); break;
        // Tenths mostly have no exact binary form, so these values test that the printed digits
        // lead back to the same single.
        case TexArgKind::Float: p.p[k] = 0.1f * static_cast<float>(n + k) + 0.5f; break;
        case TexArgKind::Flag: p.p[k] = static_cast<float>(n % 2); break;
      }
    }
    // The formulas above know nothing of upper limits that belong to one operation. These
    // overrides bring such fields into the range compile accepts: a quadrant from 1 to 4, bits
    // from 0 to 16.
    if (op.code == 46) p.p[2] = 1 + n % 4;   // quadrant
    if (op.code == 44) p.p[3] = n % 17;      // bits
    if (op.code == 6) p.p[2] = n % 17;       // blobs
    if (op.code == 7) {                      // corners around the set
      // One corner, then the opposite one. The text carries the extents 2.7 and 2.55 instead of
      // the second corner, so compile has to work back to exactly 0.7f and 1.3f.
      p.p[1] = -2.0f, p.p[2] = -1.25f, p.p[3] = 0.7f, p.p[4] = 1.3f;
    }
    // Deals the operations out in turn, number n to layer n % TexLayerCount, so that the layers
    // all get entries and each keeps them in table order.
    LayerHistory& h = out[n % TexLayerCount];
    h.codes[h.count] = op.code;
    h.params[h.count] = p;
    ++h.count;
    ++n;
  }
}

TEST_F(TexgenText, ExportThenCompileGivesTheSameFile) {
  LayerHistory recipe[TexLayerCount];
  everyOperation(recipe);
  // An entry whose code does nothing exports as a blank and compiles to the first such code.
  recipe[3].codes[recipe[3].count] = 9;
  recipe[3].params[recipe[3].count] = OpParams{};
  // Raised last, because the two writes before it use the old count as the index of the new entry.
  ++recipe[3].count;
  const std::vector<uint8_t> original = encodeTexHistories(recipe);
  writeBytes("in.tex", original);

  std::ostringstream text, err;
  ASSERT_EQ(TexgenExport(path("in.tex"), text, err), 0) << err.str();
  writeText("in.txt", text.str());
  ASSERT_EQ(TexgenCompile(path("in.txt"), path("out.tex"), err), 0) << err.str();
  // Whole files can be compared only because everyOperation writes the same form as compile. A
  // recipe with fractions in integer fields or leftovers past the count would come back different,
  // which is why the next test compares text instead.
  EXPECT_EQ(readBytes("out.tex"), original);

  std::ostringstream again;
  ASSERT_EQ(TexgenExport(path("out.tex"), again, err), 0);
  EXPECT_EQ(again.str(), text.str());
}

TEST_F(TexgenText, CompileKeepsWhatTheOperationsReadOfAnyFile) {
  // Fractions in integer fields, flags other than 1, unread fields and entries past the
  // count are not part of the text; what the operations receive is.
  LayerHistory recipe[TexLayerCount] = {};
  recipe[0].count = 3;
  recipe[0].codes[0] = 0;
  // Prints as subPlasma(0,4,-77,256,false); the fractions are cut off, the flag 2.0 counts as
  // false, and the values from 5 on are not read.
  recipe[0].params[0] = params({0.9f, 4.5f, -77.2f, 256, 2.0f, 5, 6, 7, 8, 9});
  recipe[0].codes[1] = 7;
  recipe[0].params[1] = params({0, -0.7437f, 0.1234567f, 0.31f, 0.9f});
  recipe[0].codes[2] = 33;
  recipe[0].params[2] = params({0, 4, 1, 1, 1});
  recipe[0].codes[3] = 4;  // past the count
  recipe[0].params[3] = params({0, 1, 2, 3});
  writeBytes("in.tex", encodeTexHistories(recipe));

  std::ostringstream text, err;
  ASSERT_EQ(TexgenExport(path("in.tex"), text, err), 0) << err.str();
  writeText("in.txt", text.str());
  ASSERT_EQ(TexgenCompile(path("in.txt"), path("out.tex"), err), 0) << err.str();
  LayerHistory back[TexLayerCount];
  readTexHistories(path("out.tex"), back);
  // Fatal, since the loop below relies on three entries having been read back.
  ASSERT_EQ(back[0].count, 3);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(back[0].codes[j], recipe[0].codes[j]);
    EXPECT_EQ(operationText(back[0].codes[j], back[0].params[j]),
              operationText(recipe[0].codes[j], recipe[0].params[j]));
  }
  // mandelBrot keeps its corners: the same origin, and corners giving the same extents.
  EXPECT_EQ(back[0].params[1].p[1], recipe[0].params[1].p[1]);
  // Only the origin is compared bit by bit. The opposite corner, p[3] and p[4], is covered by the
  // text comparison in the loop, which sees it as extents.
  EXPECT_EQ(back[0].params[1].p[2], recipe[0].params[1].p[2]);
}

TEST_F(TexgenText, ExportListsEveryLayer) {
  LayerHistory recipe[TexLayerCount] = {};
  recipe[1].count = 1;
  recipe[1].codes[0] = 4;
  recipe[1].params[0] = params({1, 200, 100, 50});
  recipe[4].count = 2;
  recipe[4].codes[0] = 30;
  recipe[4].params[0] = params({1, 4});
  recipe[4].codes[1] = 27;
  std::vector<uint8_t> bytes = encodeTexHistories(recipe);
  bytes.resize(bytes.size() + 100, 0xFF);  // bytes past the histories are not read
  writeBytes("in.tex", bytes);
  std::ostringstream text, err;
  ASSERT_EQ(TexgenExport(path("in.tex"), text, err), 0) << err.str();
  // Empty layers still get their heading, and code 27 appears as a line holding one space, so the
  // number of entries survives in the listing.
  EXPECT_EQ(text.str(),
            "layer 0\n"
            "layer 1\n"
            "colorLayer(1,200,100,50);\n"
            "layer 2\n"
            "layer 3\n"
            "layer 4\n"
            "invertLayer(1,4);\n"
            " \n");
}

TEST_F(TexgenText, ExportRefusesFilesItCannotRead) {
  LayerHistory recipe[TexLayerCount] = {};
  recipe[2].count = 101;
  writeBytes("count.tex", encodeTexHistories(recipe));
  // This file also holds the count of 101, yet the expected message is the one about the missing
  // byte: running out of data is reported ahead of the count.
  std::vector<uint8_t> shortFile = encodeTexHistories(recipe);
  shortFile.pop_back();
  writeBytes("short.tex", shortFile);
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"missing.tex", "missing.tex: File not found"},
      {"short.tex", "short.tex: Read past end of file"},
      {"count.tex", "count.tex: layer 2: count 101 outside 0..100"},
  };
  for (const Case& c : cases) {
    std::ostringstream text, err;
    EXPECT_EQ(TexgenExport(path(c.file), text, err), IoErrorExitCode) << c.file;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    // A refused file must leave no partial listing behind, even when the layers before the bad one
    // are fine.
    EXPECT_EQ(text.str(), "");
  }
}

TEST_F(TexgenText, CompileReadsLayerLinesBlanksAndSpacing) {
  // The empty line adds nothing, while the line holding a tab becomes a blank entry, so layer 2
  // ends up with two entries. Layers may come in any order, and one that is not named, such as
  // layer 1, stays empty.
  writeText("in.txt",
            "layer 2\r\n"
            "\n"
            "  blurLayer( 2 , 3 ) ;  \n"
            "\t\n"
            "layer 0\n"
            "colorLayer(0,-1,256,7);\n");
  std::ostringstream err;
  ASSERT_EQ(TexgenCompile(path("in.txt"), path("out.tex"), err), 0) << err.str();
  LayerHistory back[TexLayerCount];
  readTexHistories(path("out.tex"), back);
  EXPECT_EQ(back[0].count, 1);
  EXPECT_EQ(back[1].count, 0);
  ASSERT_EQ(back[2].count, 2);
  EXPECT_EQ(operationText(back[2].codes[0], back[2].params[0]), "blurLayer(2,3);");
  EXPECT_EQ(operationText(back[2].codes[1], back[2].params[1]), " ");  // the blank entry
  EXPECT_EQ(operationText(back[0].codes[0], back[0].params[0]), "colorLayer(0,-1,256,7);");
}

TEST_F(TexgenText, CompileRefusesBadLinesByNumberAndWritesNothing) {
  struct Case {
    std::string text;
    std::string message;  // after "in.txt:"
  };
  std::string tooMany = "layer 1\n";
  for (int i = 0; i < 101; ++i) tooMany += "invertLayer(1,1);\n";
  // Line numbers count empty lines too, as the kaleidLayer case shows. The argument count is
  // checked before the values, so 5x in a surplus place is reported as a wrong count. 16777217 is
  // 2^24 + 1, the first whole number a single cannot hold. Near x = 1000000 singles lie 0.0625
  // apart, so the nearest possible widths are 0 and 0.0625 and 0.01 cannot be met.
  const Case cases[] = {
      {"blurLayer(0,1);\n", "1: an operation before the first \"layer N\" line"},
      {"layer 5\n", "1: expected \"layer N\" with N from 0 to 4"},
      {"layer 0\nlayer 1\nlayer 0\n", "3: layer 0 appears twice"},
      {"layer 0\nblurLayer(0,1)\n", "2: blurLayer: expected the arguments to end with \");\""},
      {"layer 0\nblurLayer 0 1\n", "2: expected an operation such as"},
      {"layer 0\nfogLayer(0,1);\n", "2: unknown operation \"fogLayer\""},
      {"layer 0\nblurLayer(0,1,2);\n", "2: blurLayer: expected 2 arguments, found 3"},
      {"layer 0\ntwirlLayer(0,1,2,);\n", "2: twirlLayer: radius scale: \"\" is not a number"},
      {"layer 0\nblurLayer(0,1.5);\n", "2: blurLayer: dst: \"1.5\" is not an integer"},
      {"layer 0\nsubPlasma(0,4,16777217,256,true);\n",
       "2: subPlasma: seed: 16777217 cannot be stored exactly (the nearest stored value is 16777216)"},
      {"layer 0\nsubPlasma(0,4,99999999999999999999,256,true);\n", "2: subPlasma: seed: 99999999999999999999 is out of range"},
      // Rounds up to 2^63, one past the largest long long.
      {"layer 0\nsubPlasma(0,4,9223372036854775805,256,true);\n",
       "2: subPlasma: seed: 9223372036854775805 cannot be stored exactly (the nearest stored value is "
       "9223372036854775808)"},
      {"layer 0\nparticle(0,nan);\n", "2: particle: falloff: nan is not a finite number"},
      {"layer 0\nparticle(0,1e39);\n", "2: particle: falloff: 1e39 is outside the range of a single"},
      {"layer 0\nparticle(0,1,5x);\n", "2: particle: expected 2 arguments, found 3"},
      {"layer 0\nblobsLayer(0,1,4,yes);\n", "2: blobsLayer: colour: \"yes\" is neither true nor false"},
      {"layer 0\nmandelBrot(0,-2,3,-1.5,3,8);\n", "2: mandelBrot: the escape limit is always 16, not 8"},
      {"layer 0\nmandelBrot(0,1000000,0.01,-1.5,3,16);\n",
       "2: mandelBrot: no stored corner gives the width 0.01 from x 1000000"},
      // The operations' own limits, as the loader checks them.
      {"layer 0\n\nkaleidLayer(0,1,5);\n", "3: kaleidLayer: quadrant 5 outside 1..4"},
      {"layer 3\nnoiseDistort(0,1,7,17);\n", "2: noiseDistort: bits 17 outside 0..16"},
      {"layer 3\nblurLayer(0,6);\n", "2: blurLayer: dst 6 outside 0..4"},
      {tooMany, "102: layer 1 has more than 100 operations"},
  };
  for (const Case& c : cases) {
    writeText("in.txt", c.text);
    std::ostringstream err;
    EXPECT_EQ(TexgenCompile(path("in.txt"), path("out.tex"), err), 1) << c.text;
    EXPECT_NE(err.str().find("in.txt:" + c.message), std::string::npos) << err.str();
    // The directory is new for this test and no case may create the file, so a single wrong write
    // shows at the case that made it.
    EXPECT_FALSE(exists("out.tex")) << c.text;
  }
}

TEST_F(TexgenText, CompileSurvivesMangledText) {
  // Deterministic mutations of a valid listing: every one compiles or is refused by line, and
  // what compiles exports again as text that compiles to the same file.
  LayerHistory recipe[TexLayerCount];
  everyOperation(recipe);
  writeBytes("in.tex", encodeTexHistories(recipe));
  std::ostringstream listing, err;
  ASSERT_EQ(TexgenExport(path("in.tex"), listing, err), 0);
  const std::string text = listing.str();
  // Mostly characters that already mean something in a listing, so that many edits give nearly
  // valid lines instead of failing at the first check.
  const std::string alphabet = "(),;.-+e0123456789 \nlayertrufsxXnai";
  uint32_t state = 12345;
  // The comma operator advances the state first and then returns it without its low 8 bits, which
  // repeat after short periods in a generator modulo 2^32. The fixed start value makes a failing
  // round repeatable.
  auto next = [&state] { return state = state * 1664525u + 1013904223u, state >> 8; };
  for (int round = 0; round < 500; ++round) {
    std::string mangled = text;
    for (int edits = 1 + next() % 4; edits > 0; --edits) {
      // The size cannot reach zero here: four edits remove at most 32 characters, and the five
      // layer headings alone take 40.
      const size_t at = next() % mangled.size();
      switch (next() % 3) {
        case 0: mangled[at] = alphabet[next() % alphabet.size()]; break;
        // erase stops at the end of the string, so a length reaching past it is fine. Removing up
        // to 8 characters can swallow a line break and join two lines.
        case 1: mangled.erase(at, 1 + next() % 8); break;
        default: mangled.insert(at, 1, alphabet[next() % alphabet.size()]); break;
      }
    }
    writeText("m.txt", mangled);
    // Clears the result of an earlier round; otherwise the check that a refused text writes
    // nothing would find that old file.
    std::remove(path("m.tex").c_str());
    std::ostringstream problems;
    const int code = TexgenCompile(path("m.txt"), path("m.tex"), problems);
    ASSERT_TRUE(code == 0 || code == 1) << mangled;
    if (code == 1) {
      ASSERT_NE(problems.str().find("m.txt:"), std::string::npos) << problems.str();
      ASSERT_FALSE(exists("m.tex"));
      continue;
    }
    std::ostringstream again;
    ASSERT_EQ(TexgenExport(path("m.tex"), again, problems), 0);
    writeText("m2.txt", again.str());
    ASSERT_EQ(TexgenCompile(path("m2.txt"), path("m2.tex"), problems), 0) << again.str();
    // Compared with the first compiled file and not with in.tex, because an edit may turn one
    // valid value into another. What must hold is that exporting and compiling again changes
    // nothing.
    ASSERT_EQ(readBytes("m2.tex"), readBytes("m.tex")) << mangled;
  }
}

TEST_F(TexgenText, CompileWithoutItsTextFails) {
  std::ostringstream err;
  // A missing input is reported with the I/O exit code and the file's name, whereas bad text in a
  // readable file gives 1 and a line number.
  EXPECT_EQ(TexgenCompile(path("none.txt"), path("out.tex"), err), IoErrorExitCode);
  EXPECT_NE(err.str().find("none.txt"), std::string::npos);
  EXPECT_FALSE(exists("out.tex"));
}

}  // namespace
