// The "Config" dialog in its own window on the offscreen driver: the viewer's keys and the close
// box reach the procedure, the window is gone afterwards and leaves nothing behind, and a dialog
// that cannot be shown is a fatal start-up error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fatal_error.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "shell/config_dialog.h"
#include "shell/settings.h"

namespace fs = std::filesystem;

namespace {
constexpr int EnterKey = '\r';  // the platform's key code for Return

// A death test runs in a fresh copy of this program (GL drivers keep threads, so no bare fork);
// the copy finds the parent's directory through the environment, so both look at one place.
constexpr const char* DirVariable = "CL_DIALOG_TEST_DIR";

struct InTempDir : ::testing::Test {
  fs::path old, dir;
  bool owner = false;
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PlatformUseOffscreen();
    old = fs::current_path();
    if (const char* inherited = std::getenv(DirVariable)) {
      dir = inherited;
    } else {
      owner = true;
      dir = fs::temp_directory_path() /
            ("cl-dialog-window-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
      fs::remove_all(dir);
      fs::create_directories(dir);
      setenv(DirVariable, dir.c_str(), 1);
    }
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old);
    if (!owner) return;
    unsetenv(DirVariable);
    fs::remove_all(dir);
  }
};

// The events wait in the queue before the dialog opens, as if typed the moment it appears.
void RunDialogWith(const std::vector<PlatformEvent>& events) {
  ASSERT_TRUE(PlatformInitVideo());
  for (const PlatformEvent& event : events) PlatformPushEvent(event);
  RunConfigDialog();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST_F(InTempDir, EnterPressesGoAndTheEngineWindowOpensAfterwards) {
  struct Row { const char* what; std::vector<PlatformEvent> events; };
  const Row rows[] = {
      {"Enter", {{PlatformEventKind::KeyDown, EnterKey}}},
      {"Escape is ignored",
       {{PlatformEventKind::KeyDown, PlatformKeyEscape}, {PlatformEventKind::KeyDown, EnterKey}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetDefaultSettings();
    ColorBits = 16;
    RunDialogWith(row.events);
    EXPECT_EQ(ScreenWidth, 640);
    EXPECT_EQ(ScreenHeight, 480);
    EXPECT_EQ(ColorBits, 16);
    // Nothing of the dialog's window is left for the engine's loop to take.
    PlatformEvent leftover;
    EXPECT_FALSE(PlatformTakeEvent(&leftover)) << "event kind " << int(leftover.kind);
    // No settings file or log of the toolkit in the working directory.
    EXPECT_TRUE(fs::is_empty(dir));
    CreateGLWindow("Copper Lantern", 640, 480, 32, false);
    EXPECT_TRUE(Running);
    DestroyGLWindow();
  }
}

TEST_F(InTempDir, CloseBoxEndsTheProcessWithSuccessAndNoFile) {
  EXPECT_EXIT(
      {
        RunDialogWith({{PlatformEventKind::Close, 0}});
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(InTempDir, ADialogThatCannotBeShownIsFatal) {
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        RunConfigDialog();
        std::exit(3);
      },
      ::testing::ExitedWithCode(FatalErrorExitCode), "");
  EXPECT_EQ(ReadFile("error.txt"),
            "Sorry, but the following module had something to say:\r\n\r\n"
            "Startup Dialog\r\nCan`t create startup dialog\r\n");
}
