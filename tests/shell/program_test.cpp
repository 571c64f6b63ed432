// The whole program as a user starts it: exit codes and what it leaves behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {
const std::string Program = CL_BINARY_DIR "/shell/copper-lantern";

struct Outcome { int code; std::string err; };

// Runs the program through the shell inside the given folder and returns its exit code with its
// standard error. The arguments are left unquoted so that the shell splits them into words;
// standard output is discarded.
Outcome RunIn(const fs::path& dir, const std::string& args) {
  fs::path err = dir / "stderr.txt";
  std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=offscreen '" + Program +
                        "' " + args + " 2>'" + err.string() + "' >/dev/null";
  int status = std::system(command.c_str());
  std::ifstream in(err);
  // The code is -1 when the shell itself did not exit normally, a value that none of the tests
  // expects.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

// Gives an empty folder whose name joins the process id and the test's own word, so tests running
// in parallel processes do not share files.
fs::path FreshDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("cl-program-" + std::to_string(getpid()) + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}
}  // namespace

TEST(Program, BadCommandLinesExitTwoWithAReason) {
  fs::path dir = FreshDir("args");
  for (const char* args : {"--frobnicate", "--size 0x0", "--bits 24", "--start -5",
                           "--start abc", "--overlay foo"}) {
    Outcome run = RunIn(dir, args);
    EXPECT_EQ(run.code, 2) << args;
    EXPECT_NE(run.err.find("copper-lantern: "), std::string::npos) << run.err;
  }
  // A refused command line is reported on standard error alone; error.txt is kept for failures of
  // the engine.
  EXPECT_FALSE(fs::exists(dir / "error.txt"));
  fs::remove_all(dir);
}

// Refused before any window opens, each with what it lacks: no display to measure, or a GL
// limit the picture is beyond.
TEST(Program, SizesTheMachineCannotTakeExitTwoNamingWhy) {
  fs::path dir = FreshDir("sizes");
  struct Row { const char* args; const char* reason; };
  // The desktop rows depend on the offscreen driver that RunIn selects. The GL rows stop just
  // before the limit itself, since that number differs between drivers.
  const Row rows[] = {
      {"--size desktop", "--size desktop needs a display to measure, and none can be reached"},
      {"--size desktop --record v.mp4", "--size desktop needs a display"},
      {"--size 65536x49152 --shots 0 --out o",
       "size 65536x49152 refused: a 65536x49152 picture needs a 65536-pixel capture texture, "
       "above this GL driver's GL_MAX_TEXTURE_SIZE of "},
      {"--size 40000x1000 --shots 0 --out o",
       "size 40000x1000 refused: a 40000x1000 frame is larger than this GL driver's "
       "GL_MAX_VIEWPORT_DIMS of "},
  };
  for (const Row& row : rows) {
    Outcome run = RunIn(dir, std::string("--windowed ") + row.args);
    EXPECT_EQ(run.code, 2) << row.args;
    EXPECT_NE(run.err.find(std::string("copper-lantern: ") + row.reason), std::string::npos)
        << run.err;
  }
  EXPECT_FALSE(fs::exists(dir / "error.txt"));
  // The refusal must come before the output folder is made, so a rejected size leaves nothing
  // behind.
  EXPECT_FALSE(fs::exists(dir / "o"));
  fs::remove_all(dir);
}

TEST(Program, EngineFailureWritesErrorTxtAndExitsOne) {
  fs::path dir = FreshDir("fatal");
  // The offscreen display offers no full-screen mode at all, so this mode is refused.
  Outcome run = RunIn(dir, "--fullscreen-mode --size 1024x768");
  EXPECT_EQ(run.code, 1);
  // Opened as binary so that the \r\n line ends are compared byte for byte.
  std::ifstream in(dir / "error.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "Sorry, but the following module had something to say:\r\n\r\nvlmWinAPI\r\n"
            "Screen resolution is not supported by your gfx card!\r\n");
  fs::remove_all(dir);
}

TEST(Program, UnwritableErrorFileIsTheErrorReportWithExit217) {
  fs::path dir = FreshDir("unwritable");
  // The link points into a folder that does not exist, so opening error.txt for writing fails.
  // Unlike removed write permission, this also holds when the tests run as root.
  fs::create_symlink(dir / "gone" / "error.txt", dir / "error.txt");
  // This is the same refused mode as in the test above, which ends with 1. Here the failure to
  // write the report takes over and the code becomes 217.
  Outcome run = RunIn(dir, "--fullscreen-mode --size 1024x768");
  EXPECT_EQ(run.code, 217);
  EXPECT_NE(run.err.find("Error: "), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "gone"));
  fs::remove_all(dir);
}

// The pictures decode on worker threads, later files often before earlier ones; the failure
// reported is still the first file in loading order that fails, with that file's own message
// and exit code.
TEST(Program, DamagedPicturesReportTheFirstFailingFileInLoadingOrder) {
  // Every row damages two files at once in different ways, so the exit code and the message
  // together show which of them was reported.
  struct Row {
    const char* what;
    const char* missing;      // removed
    const char* undecodable;  // levels byte set to 17
    int code;
    const char* report;       // in standard error (217) or error.txt (1)
  };
  // The first two rows both fail at data/text2_3.hwl, once missing (217) and once undecodable (1).
  // The second also shows that loading order is not alphabetical, as glare.hwl comes later.
  const Row rows[] = {
      {"missing before undecodable", "data/text2_3.hwl", "data/text7_1.hwl", 217,
       "data/text2_3.hwl: File not found"},
      {"undecodable before missing", "data/glare.hwl", "data/text2_3.hwl", 1,
       "vlmTexture\r\nCould not load Texture"},
      {"the loading picture first", "data/flare.hwl", "data/loading.hwl", 1,
       "vlmTexture\r\nCould not load Texture"},
  };
  for (const Row& row : rows) {
    fs::path dir = FreshDir("damaged");
    fs::copy(fs::path(CL_SOURCE_DIR) / "demo", dir, fs::copy_options::recursive);
    fs::remove(dir / row.missing);
    {
      // Opening for both reading and writing keeps the existing contents; for writing alone the
      // file would be emptied, and more than the one byte at offset 8 would be damaged.
      std::fstream picture(dir / row.undecodable, std::ios::in | std::ios::out | std::ios::binary);
      picture.seekp(8);
      picture.put(char(17));
    }
    Outcome run = RunIn(dir, "--shots 0 --out shots");
    EXPECT_EQ(run.code, row.code) << row.what;
    std::ifstream in(dir / "error.txt", std::ios::binary);
    const std::string errorText((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    const std::string& report = row.code == 217 ? run.err : errorText;
    EXPECT_NE(report.find(row.report), std::string::npos) << row.what << ": " << report;
    // The file must exist for code 1 and be absent for 217, so a failure is not reported in both
    // places.
    EXPECT_EQ(fs::exists(dir / "error.txt"), row.code == 1) << row.what;
    fs::remove_all(dir);
  }
}
