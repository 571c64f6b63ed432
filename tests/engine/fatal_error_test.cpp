// error.txt is the whole report of a fatal failure: exact bytes, replaced not appended, and a
// failure to write it must surface as the data-file error (exit 217), never as success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/fatal_error.h"
#include "engine/io_error.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

TEST_F(InTempDir, WritesFourCrLfLinesAndExitsWithFailure) {
  struct Row { const char* module; const char* message; };
  const Row rows[] = {
      {"vlmTimeline", "Something is wrong with the Script! (Could not read Timeline ID)"},
      {"Startup Dialog", "Can`t create startup dialog"},
      {"vlmWinAPI", "Screen resolution is not supported by your gfx card!"},
      {"vlmParticle", "Too many Particles initialized"},
  };
  for (const Row& row : rows) {
    EXPECT_EXIT(FatalError(row.module, row.message), ::testing::ExitedWithCode(FatalErrorExitCode),
                "");
    EXPECT_EQ(ReadFile("error.txt"),
              std::string("Sorry, but the following module had something to say:\r\n\r\n") +
                  row.module + "\r\n" + row.message + "\r\n");
  }
}

TEST_F(InTempDir, ReplacesAnOlderFile) {
  {
    std::ofstream old("error.txt");
    old << std::string(500, 'x');
  }
  EXPECT_EXIT(FatalError("vlmTexture", "Could not load Texture"),
              ::testing::ExitedWithCode(FatalErrorExitCode), "");
  EXPECT_EQ(ReadFile("error.txt"),
            "Sorry, but the following module had something to say:\r\n\r\nvlmTexture\r\n"
            "Could not load Texture\r\n");
}

TEST_F(InTempDir, UnwritableFileThrowsTheDataFileErrorAndLeavesNoFile) {
  // A link into a folder that does not exist cannot be created, even by root.
  fs::create_symlink(dir / "missing" / "error.txt", "error.txt");
  EXPECT_THROW(FatalError("vlmTimeline", "Could not load Script file!"), IoError);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}
