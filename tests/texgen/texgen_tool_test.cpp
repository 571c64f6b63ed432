// The texgen program's command line: exit codes, --size, and that a failure writes nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "texgen/tex_file.h"

namespace {

const std::string Program = std::string(CL_BINARY_DIR) + "/tools/texgen/texgen";

std::string Temp(const std::string& name) { return ::testing::TempDir() + "texgen_tool_" + name; }

// The shell splits the unquoted arguments at blanks, so one string carries a whole command line.
// Gives -1 when std::system fails or the shell does not exit normally.
int RunTexgen(const std::string& arguments) {
  const std::string command = Program + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opening at the end makes the read position the size; -1 for a file that cannot be opened matches
// the absent value in the cases.
long FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<long>(in.tellg()) : -1;
}

TEST(TexgenTool, CommandLines) {
  LayerHistory h[TexLayerCount] = {};
  h[4].count = 1;
  h[4].codes[0] = 4;
  h[4].params[0].p[0] = 4;
  h[4].params[0].p[1] = 200;
  const std::vector<uint8_t> bytes = encodeTexHistories(h);
  const std::string good = Temp("good.tex");
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // texgen runs.
  std::ofstream(good, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string out = Temp("out.raw");
  struct Case {
    std::string arguments;
    int exitCode;
    long outputSize;  // of out after the run; -1: absent
  };
  // Bad command lines exit with 2, a missing input with 217. Raw output takes four bytes per
  // pixel: --size 8 gives 256 bytes, and no --size gives 256 x 256 pixels.
  const std::vector<Case> cases = {
      {"", 2, -1},
      {"frobnicate", 2, -1},
      {"render " + good, 2, -1},
      {"render " + good + " " + out + " --size 100", 2, -1},
      {"render " + good + " " + out + " --size 0", 2, -1},
      {"render " + good + " " + out + " --size 8192", 2, -1},
      {"render " + good + " " + out + " --size", 2, -1},
      {"render " + good + " " + out + " --bogus", 2, -1},
      {"render " + Temp("missing.tex") + " " + out, 217, -1},
      {"render " + good + " " + out + " --size 8", 0, 8 * 8 * 4},
      {"render " + good + " " + out, 0, 256 * 256 * 4},
      {"--help", 0, -1},
  };
  for (const Case& c : cases) {
    // Without this, the file from the last successful render would still be there when --help
    // expects none.
    std::remove(out.c_str());
    EXPECT_EQ(RunTexgen(c.arguments), c.exitCode) << c.arguments;
    EXPECT_EQ(FileSize(out), c.outputSize) << c.arguments;
  }
  EXPECT_EQ(RunTexgen("layers " + good + " " + Temp("sheet.png") + " --size 16"), 0);
  // PNG data is compressed, so pixel count does not fix its length.
  EXPECT_GT(FileSize(Temp("sheet.png")), 0);
}

}  // namespace
