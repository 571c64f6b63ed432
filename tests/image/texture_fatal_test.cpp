// A picture that cannot be decoded ends the program through the engine's fatal report. This
// suite opens no window, so its death tests fork a process without GL threads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/fatal_error.h"
#include "hwl_fixture.h"
#include "image/texture.h"

using namespace hwltest;

TEST(TextureFatal, UndecodablePicturesAreFatal) {
  ScratchDir dir("fatal");
  const fs::path old = fs::current_path();
  fs::current_path(dir.path);
  struct Row { const char* what; size_t offset; uint8_t value; };
  const Row rows[] = {
      {"zero height", 5, 0},        {"depth 16", 7, 16},         {"levels 17", 8, 17},
      {"valueBits 9", 33, 9},       {"valueBits 0", 33, 0},      {"odd width", 3, 3},
      {"run past the plane", 36 + 16, 0x01},
  };
  for (const Row& row : rows) {
    Bytes file = WorkedExampleFile();
    file[row.offset] = row.value;
    const std::string path = dir.File("bad.hwl", file);
    EXPECT_EXIT(LoadTexture(path.c_str(), 4, false), ::testing::ExitedWithCode(FatalErrorExitCode),
                "")
        << row.what;
    std::ifstream in("error.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "Sorry, but the following module had something to say:\r\n\r\nvlmTexture\r\n"
              "Could not load Texture\r\n")
        << row.what;
    fs::remove("error.txt");
  }
  fs::current_path(old);
}
