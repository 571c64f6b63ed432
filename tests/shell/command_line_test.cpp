// The command line: what each option sets, and the lines refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fx/overlay_path.h"
#include "engine/window.h"
#include "shell/command_line.h"
#include "shell/settings.h"

namespace {
// Feeds made-up option lists to ParseCommandLine and checks both places where results land: the
// fields of CommandLine and the global settings such as ScreenWidth and Fullscreen. This helper
// puts a program name in front as argv[0] and resets the globals before it parses, so no test
// inherits settings from the one before. It does not reset the CommandLine it is given, so callers
// pass a fresh one for each parse.
bool Parse(std::vector<std::string> args, CommandLine* line, std::string* error) {
  args.insert(args.begin(), "copper-lantern");
  std::vector<char*> argv;
  // The pointers are taken only after the insert above, which may move the strings. They point
  // into this function's own copy of args and end with it.
  for (std::string& a : args) argv.push_back(a.data());
  // As for main, argv ends in a null pointer that argc does not count.
  argv.push_back(nullptr);
  SetDefaultSettings();
  return ParseCommandLine(int(args.size()), argv.data(), line, error);
}
}  // namespace

TEST(CommandLine, NoOptionsKeepsTheDialogAndTheDefaults) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({}, &line, &error));
  EXPECT_TRUE(line.showDialog);
  EXPECT_EQ(ScreenWidth, 640);
  EXPECT_EQ(ScreenHeight, 480);
  EXPECT_EQ(ColorBits, 32);
  EXPECT_TRUE(Fullscreen);
  EXPECT_TRUE(MusicEnabled);
}

// The values asked for differ from the defaults checked in the test above, so an option that was
// parsed but not applied would show up here.
TEST(CommandLine, DisplayOptionsSetTheSettingsAndSkipTheDialog) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({"--windowed", "--size", "1024x768", "--bits", "16", "--no-music", "--dir",
                     "demo"},
                    &line, &error))
      << error;
  EXPECT_FALSE(line.showDialog);
  EXPECT_EQ(ScreenWidth, 1024);
  EXPECT_EQ(ScreenHeight, 768);
  EXPECT_EQ(ColorBits, 16);
  EXPECT_FALSE(Fullscreen);
  EXPECT_FALSE(MusicEnabled);
  EXPECT_EQ(line.dir, "demo");
}

// The word desktop leaves the size at the default 640x480 and only sets desktopSize. The
// supersample factor is 1 unless the option is given.
TEST(CommandLine, SizesAboveTheOldCapAndTheDesktopAreAccepted) {
  struct Row { std::vector<std::string> args; int width, height; bool desktop; int supersample; };
  const Row rows[] = {
      {{"--size", "1920x1080"}, 1920, 1080, false, 1},
      {{"--size", "3840x2160", "--record", "v.mp4", "--supersample", "2"}, 3840, 2160, false, 2},
      {{"--size", "desktop"}, 640, 480, true, 1},
  };
  for (const Row& row : rows) {
    SetDefaultSettings();
    CommandLine line;
    std::string error;
    ASSERT_TRUE(Parse(row.args, &line, &error)) << error;
    EXPECT_FALSE(line.showDialog);
    EXPECT_EQ(ScreenWidth, row.width) << row.args[1];
    EXPECT_EQ(ScreenHeight, row.height) << row.args[1];
    EXPECT_EQ(line.desktopSize, row.desktop) << row.args[1];
    EXPECT_EQ(line.supersample, row.supersample) << row.args[1];
  }
}

// Each row fails for one reason. A factor of 5 comes with --record, so only its range is wrong,
// while a factor of 2 is in range but has no output to go with it. 63 and 600001 lie one step
// outside their limits of 64 and 600000.
TEST(CommandLine, BadLinesAreRefusedWithAReason) {
  struct Row { std::vector<std::string> args; const char* reason; };
  const Row rows[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--size", "0x0"}, "--size wants WxH"},
      {{"--size", "63x768"}, "--size wants WxH"},
      {{"--size", "desk"}, "--size wants WxH with each side at least 64, or desktop"},
      {{"--supersample", "5", "--record", "v.mp4"}, "--supersample wants 1, 2, 3 or 4"},
      {{"--supersample", "2"}, "--supersample needs --record or --shots"},
      {{"--size", "640"}, "--size wants WxH"},
      {{"--bits", "24"}, "--bits wants 16 or 32"},
      {{"--bits"}, "needs a value"},
      {{"--fps", "0"}, "--fps wants"},
      {{"--shots", "100,x", "--out", "o"}, "--shots wants"},
      {{"--shots", "100"}, "--shots needs --out"},
      {{"stray"}, "unexpected argument stray"},
      {{"--start", "-5"}, "--start wants milliseconds from 0 to 600000, not \"-5\""},
      {{"--start", "abc"}, "--start wants milliseconds from 0 to 600000, not \"abc\""},
      {{"--start", "600001"}, "--start wants milliseconds"},
      {{"--start", "1000", "--shots", "500,2000", "--out", "o"},
       "--shots 500 lies before --start 1000"},
      {{"--overlay", "foo"}, "--overlay wants auto, gl or cpu, not \"foo\""},
      {{"--overlay"}, "needs a value"},
  };
  for (const Row& row : rows) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(Parse(row.args, &line, &error)) << row.args[0];
    // The reason is looked for as a part of the message, so a row may quote just the piece that
    // matters and the rest of the wording can change.
    EXPECT_NE(error.find(row.reason), std::string::npos) << error;
  }
}

TEST(CommandLine, CoderModeStartReportOverlayAndTheFullScreenForms) {
  struct Row {
    std::vector<std::string> args;
    bool fullscreen, changesMode, dev;
    OverlayChoice overlay;
  };
  // Without options the show is full screen, and --dev alone turns that off. An explicit
  // --fullscreen wins over --dev whichever comes first. Only --fullscreen-mode also asks for a
  // change of display mode.
  const Row rows[] = {
      {{"--dev"}, false, false, true, OverlayChoice::Auto},
      {{"--dev", "--fullscreen"}, true, false, true, OverlayChoice::Auto},
      {{"--fullscreen", "--dev"}, true, false, true, OverlayChoice::Auto},
      {{"--fullscreen-mode"}, true, true, false, OverlayChoice::Auto},
      {{"--fullscreen"}, true, false, false, OverlayChoice::Auto},
      {{"--overlay", "cpu"}, true, false, false, OverlayChoice::Cpu},
      {{"--overlay", "gl"}, true, false, false, OverlayChoice::Gl},
      {{"--overlay", "auto"}, true, false, false, OverlayChoice::Auto},
  };
  for (const Row& row : rows) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(Parse(row.args, &line, &error)) << error;
    EXPECT_EQ(Fullscreen, row.fullscreen) << row.args[0];
    EXPECT_EQ(WindowChangesMode, row.changesMode) << row.args[0];
    EXPECT_EQ(line.dev, row.dev) << row.args[0];
    EXPECT_EQ(OverlayRequest, row.overlay) << row.args[0];
  }
  // A shot at exactly the start clock is accepted, here 45399 for both. The refused lines above
  // hold the opposite case, a shot at 500 before a start at 1000.
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({"--start", "45399", "--report", "--shots", "45399", "--out", "o"}, &line,
                    &error))
      << error;
  EXPECT_EQ(line.start, 45399);
  EXPECT_TRUE(line.report);
}
