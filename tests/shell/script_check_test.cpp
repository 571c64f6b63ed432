// The script check: every problem the show's reader lets pass, each with its exact line, and
// the coverage map; the production's own script is clean.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/script_check_run.h"

namespace fs = std::filesystem;

namespace {
struct Output {
  int code;
  std::string text;
};

// The check takes no path: it reads script.dlx from the current folder, so a test must be in the
// right folder before it calls this. A temporary file catches the report, which lets the test
// compare exit code and text without starting a process.
Output Check() {
  std::FILE* out = std::tmpfile();
  int code = RunScriptCheck(out);
  // The stream has just been written; C asks for a reposition before it is read, and the reading
  // must start at the first byte.
  std::rewind(out);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
  std::fclose(out);
  return {code, text};
}

// The problems part of the output: everything before the map's first line.
std::string Problems(const std::string& text) {
  // Messages write "timeline 1" in lower case, so this text matches the map alone. A report
  // without a map, as when the reader stops at a line, is returned whole.
  size_t map = text.find("Timeline1 |");
  return map == std::string::npos ? text : text.substr(0, map);
}

// Gives each test an empty folder of its own as the current folder. The process id in its name
// keeps test processes running side by side apart.
struct CheckDir : ::testing::Test {
  fs::path dir, previous;
  void SetUp() override {
    previous = fs::current_path();
    dir = fs::temp_directory_path() / ("cl-check-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The scripts name music.ogg without a folder, so the link must lie beside script.dlx. Without
    // it every case would also report a music file that cannot be played.
    fs::create_symlink(fs::path(CL_SOURCE_DIR) / "demo" / "copperlantern.ogg", dir / "music.ogg");
    fs::current_path(dir);
  }
  void TearDown() override {
    // Step out before removing: the current folder belongs to the whole process, and the next test
    // would otherwise start in one that no longer exists.
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  // The unnamed stream closes at the end of the statement, so the text is on disk before the check
  // reads it. Opening truncates the file, so each script replaces the last.
  static void Write(const std::string& text) { std::ofstream("script.dlx", std::ios::binary) << text; }
};

const char* const Music = "@music s music.ogg 0 3000 0\n";
// Two scenes covering 0..3000, handing over on millisecond 1000.
const char* const Covered = "@scene Scene1 1 0 1000 \n@scene Scene2 1 1000 3000 \n";

// The problems text is compared whole, so wording, order and line numbers all count, and an empty
// one means that nothing may be reported.
struct Case {
  const char* what;
  std::string script;
  int code;
  std::string problems;
};

// Windows include both ends: 1500..1549 is 50 ms, and scenes at 0..999 and 1500..3000 leave
// 1000..1499 bare. One shared millisecond is a handover, not an overlap. A line can have two
// problems: "@fx " with 300 x's is 304 characters, both unknown and over 255.
const Case Cases[] = {
    {"clean: windows meeting on one millisecond hand over", std::string(Music) + Covered, 0, ""},
    {"a command the reader skips", std::string(Music) + Covered + "@fx glow 1 2 \n", 1,
     "script.dlx:4: \"@fx\" is no command the reader knows: the line is skipped\n"},
    {"a line longer than the reader keeps",
     std::string(Music) + Covered + "@fx " + std::string(300, 'x') + "\n", 1,
     "script.dlx:4: \"@fx\" is no command the reader knows: the line is skipped\n"
     "script.dlx:4: the line is longer than 255 characters: the rest is not read\n"},
    {"a music line replaced by a later one", std::string(Music) + Covered + Music, 1,
     "script.dlx:1: a later \"@music\" line (line 4) replaces this one\n"},
    {"a window wholly outside the timelines", std::string(Music) + Covered + "@scene Scene3 1 -500 -1 \n", 1,
     "script.dlx:4: Scene3 on timeline 1: its window -500..-1 lies outside 0..600000, so it never draws\n"},
    {"a window reaching past the timelines' end",
     std::string("@music s music.ogg 0 600000 0\n@scene Scene1 1 0 600100 \n"), 1,
     "script.dlx:2: Scene1 on timeline 1: the part 600001..600100 of its window lies outside "
     "0..600000 and is not written\n"},
    {"a window ending before it starts", std::string(Music) + Covered + "@scene Scene3 1 2000 1000 \n", 1,
     "script.dlx:4: Scene3 on timeline 1: its window 2000..1000 ends before it starts, so it never draws\n"},
    {"a window shorter than the start window", std::string(Music) +
     "@scene Scene1 1 0 1499 \n@scene Scene3 1 1500 1549 \n@scene Scene2 1 1550 3000 \n", 1,
     "script.dlx:3: Scene3 on timeline 1: its window 1500..1549 (50 ms) is shorter than the 101 ms "
     "start window, so a 60 Hz frame can miss its set-up\n"},
    {"two scenes overlapping", std::string(Music) + Covered + "@scene Scene3 1 2500 3000 \n", 1,
     "script.dlx:4: Scene3 on timeline 1 overlaps Scene2 (line 3) at 2500..3000: Scene3 draws there\n"},
    {"a stretch no scene covers", std::string(Music) + "@scene Scene1 1 0 999 \n@scene Scene2 1 1500 3000 \n", 1,
     "script.dlx: no scene draws from 1000 to 1499 ms\n"},
    {"a scene after the end", std::string(Music) + Covered + "@scene Scene3 1 5000 6000 \n", 1,
     "script.dlx:4: Scene3 on timeline 1 starts at 5000 ms, after the show ends at 3000 ms\n"},
    {"a missing music file", std::string("@music s gone.ogg 0 3000 0\n") + Covered, 1,
     "script.dlx:1: the music file gone.ogg cannot be played: File not found\n"},
    {"no music line", Covered, 1, "script.dlx: there is no \"@music\" line, so the show has no end\n"},
    {"a line the reader stops at", std::string(Music) + Covered + "@scene Nope 1 0 10 \n", 1,
     "script.dlx:4: Something is wrong with the Script! (Could not read out the Scene Name)\n"},
    {"a bad number", std::string(Music) + "\n@scene Scene1 1 0 x10 \n", 1,
     "script.dlx:3: Something is wrong with the Script! (Could not read Scene End Time)\n"},
};
}  // namespace

TEST_F(CheckDir, EachProblemIsSaidOnItsLine) {
  // The cases share one folder and differ just in the script. A failed expectation does not end
  // the loop, so one run shows all failing cases, each named by its trace.
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    Write(c.script);
    Output out = Check();
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(Problems(out.text), c.problems);
  }
}

// Nothing is written first, so the folder holds only the music link. The whole text is compared,
// which also shows that no map follows the error.
TEST_F(CheckDir, AMissingScriptIsTheReadersOwnError) {
  Output out = Check();
  EXPECT_EQ(out.code, 1);
  EXPECT_EQ(out.text, "script.dlx: Could not load Script file!\n");
}

// Scene1 fills 20 columns, Scene3 30, the gap 6 and Scene2 16, which makes 72. Letters follow the
// scenes and not the script's order: Scene3 comes second in the script and is still C. The gap
// alone makes the exit code 1.
TEST_F(CheckDir, TheMapShowsWhichSceneDrawsInEachColumn) {
  // 0..7199 over 72 columns: 100 ms a column.
  Write("@music s music.ogg 0 7199 0\n@scene Scene1 1 0 1999 \n@scene Scene3 1 2000 4999 \n"
        "@scene Scene2 1 5600 7199 \n");
  Output out = Check();
  EXPECT_EQ(out.code, 1);
  EXPECT_EQ(out.text,
            "script.dlx: no scene draws from 5000 to 5599 ms\n"
            "Timeline1 |" + std::string(20, 'A') + std::string(30, 'C') + std::string(6, '.') +
                std::string(16, 'B') + "|\n"
            "0 .. 7199 ms: A Scene1 B Scene2 C Scene3\n");
}

// Runs in the demo folder itself, without the fixture, so it must put the current folder back by
// hand.
TEST(ProductionScript, IsClean) {
  fs::path previous = fs::current_path();
  fs::current_path(fs::path(CL_SOURCE_DIR) / "demo");
  Output out = Check();
  fs::current_path(previous);
  EXPECT_EQ(out.code, 0) << out.text;
  EXPECT_EQ(Problems(out.text), "");
}

TEST_F(CheckDir, TheProgramSaysItOnStandardOutputWithItsExitCode) {
  Write(std::string(Music) + Covered + "@fx glow 1 2 \n");
  const std::string command = std::string("'") + CL_BINARY_DIR + "/shell/copper-lantern' --check --dir '" +
                              dir.string() + "'";
  // The pipe carries standard output alone, so a report sent to standard error would fail the
  // test.
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  // Closing waits for the program and returns a wait status, not the exit code, hence the two
  // macros below.
  int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Takes the first line with its line break. Without any line break, npos + 1 wraps to 0 and the
  // empty string fails the comparison.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "script.dlx:4: \"@fx\" is no command the reader knows: the line is skipped\n");
  EXPECT_NE(text.find("Timeline1 |"), std::string::npos) << text;
}
