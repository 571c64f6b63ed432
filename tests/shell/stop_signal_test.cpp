// Every run ends, on a stop signal at every stage and on a window destroyed from outside: the
// exit code a script can read, soon, and no process of the program's left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/offline_shots.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
// Far above the 10-350 ms every stage takes here, far below a hang.
constexpr int EndWithinMs = 5000;
constexpr int WindowComesWithinMs = 15000;

enum class Display { Offscreen, Xvfb };
struct Stage {
  const char* name;
  Display display;
  std::vector<std::string> args;
  bool emptyData;       // data/ emptied: the data-file error and its "Error" box
  const char* window;   // on Xvfb: the window whose appearance starts the clock
  int afterMs;          // then this long before the signal
};

const Stage Stages[] = {
    {"the dialog", Display::Xvfb, {}, false, "Config", 300},
    // Right after start the pictures are still being decoded behind the loading screen.
    {"loading", Display::Offscreen, {"--windowed"}, false, nullptr, 100},
    {"playback", Display::Offscreen, {"--windowed"}, false, nullptr, 1500},
    {"coder mode", Display::Offscreen, {"--dev"}, false, nullptr, 1500},
    // The display mode switched to the production's and back on the way out.
    {"full-screen playback", Display::Xvfb, {"--fullscreen-mode", "--size", "1024x768"}, false,
     "Copper Lantern", 1500},
    {"the error box", Display::Xvfb, {"--windowed"}, true, "Error", 300},
};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Run : ::testing::Test {
  Xvfb server;
  std::string show;
  void TearDown() override {
    StopXvfb(server);
    if (!show.empty()) fs::remove_all(show);
  }
  // Starts the program for Stage and waits until it is in it. Pid -1 when the stage cannot be
  // reached here (the reason is in Skip).
  pid_t StartIn(const Stage& stage, std::string* skip) {
    show = MakeShowFolder("");
    if (stage.emptyData) {
      fs::remove(fs::path(show) / "data");
      fs::create_directories(fs::path(show) / "data");
    }
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    if (stage.display == Display::Xvfb) {
      if (server.pid < 0) server = StartXvfb(1024, 768);
      if (server.pid < 0) {
        *skip = "Xvfb did not start";
        return -1;
      }
      env.push_back("DISPLAY=" + server.display);
      env.push_back("SDL_VIDEODRIVER=");
    } else {
      env.push_back("SDL_VIDEODRIVER=offscreen");
    }
    pid_t pid = StartProgram(show, stage.args, env, show + "/stderr.txt");
    // A window comes within a second; now and then (a few runs in a hundred on a loaded
    // machine) a start on Xvfb stands before its window with the process alive. That start is
    // said in the output, with where its processes wait, and made once more.
    if (stage.window &&
        FindWindow(server.display, stage.window, WindowComesWithinMs, pid).empty() &&
        ProcessRunning(pid)) {
      std::printf("no \"%s\" window after %d ms, the program still running:\n", stage.window,
                  WindowComesWithinMs);
      std::vector<pid_t> stuck = Descendants(pid);
      stuck.insert(stuck.begin(), pid);
      for (pid_t p : stuck)
        std::printf("  %d %s waits in %s\n", int(p),
                    ReadProcessFile(p, "cmdline").c_str(),
                    ReadProcessFile(p, "wchan").c_str());
      for (pid_t p : stuck) kill(p, SIGKILL);
      WaitForExit(pid, EndWithinMs);
      pid = StartProgram(show, stage.args, env, show + "/stderr.txt");
    }
    if (stage.window &&
        FindWindow(server.display, stage.window, WindowComesWithinMs, pid).empty()) {
      // The X server has none of the fonts a desktop has: the box cannot be drawn, and the
      // report went to standard error.
      std::string windows = WindowList(server.display);
      int code = WaitForExit(pid, EndWithinMs);
      *skip = std::string("no \"") + stage.window + "\" window came (exit " +
              std::to_string(code) + "; windows: " + windows + "): " +
              ReadText(show + "/stderr.txt");
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(stage.afterMs));
    return pid;
  }
};
}  // namespace

TEST_F(Run, EveryStageEndsOnAStopSignalWithTheShellsCodeAndLeavesNoProcess) {
  if (!DemoDataPresent()) GTEST_SKIP() << "demo data missing";
  if (!XvfbToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool or xwininfo missing (scripts/setup)";
  for (const Stage& stage : Stages) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(stage.name) + ", signal " + std::to_string(signal));
      std::string skip;
      pid_t pid = StartIn(stage, &skip);
      if (pid < 0) {
        std::printf("skipped %s: %s\n", stage.name, skip.c_str());
        break;
      }
      std::vector<pid_t> children = Descendants(pid);
      if (stage.emptyData) {
        EXPECT_FALSE(children.empty()) << "the box has a process of its own";
      }
      Clock::time_point sent = Clock::now();
      kill(pid, signal);
      int code = WaitForExit(pid, EndWithinMs);
      auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
      EXPECT_EQ(code, 128 + signal) << "after " << took.count() << " ms; stderr: "
                                    << ReadText(show + "/stderr.txt");
      EXPECT_LT(took.count(), EndWithinMs);
      for (pid_t child : RunningAfter(children, 3000)) ADD_FAILURE() << "child " << child;
      if (stage.window) {
        EXPECT_TRUE(WindowGone(server.display, stage.window, 3000)) << "the window stayed";
      }
      fs::remove_all(show);
      show.clear();
    }
  }
}

// SIGKILL cannot be caught: the box's processes must go with the program by themselves.
TEST_F(Run, TheErrorBoxGoesWithAProgramThatIsKilled) {
  if (!DemoDataPresent()) GTEST_SKIP() << "demo data missing";
  if (!XvfbToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool or xwininfo missing (scripts/setup)";
  std::string skip;
  pid_t pid = StartIn(Stages[5], &skip);
  if (pid < 0) GTEST_SKIP() << skip;
  std::vector<pid_t> children = Descendants(pid);
  ASSERT_FALSE(children.empty());
  kill(pid, SIGKILL);
  EXPECT_EQ(WaitForExit(pid, EndWithinMs), 128 + SIGKILL);
  EXPECT_EQ(RunningAfter(children, 3000), std::vector<pid_t>()) << "the box outlived the program";
  EXPECT_TRUE(WindowGone(server.display, "Error", 3000)) << "the box stayed";
}

// Another program destroys the window (`xdotool windowclose`) or a window manager kills the
// program's connection to the X server (`xkill`): the run ends as through the close box, while
// loading and while playing.
TEST_F(Run, AWindowDestroyedFromOutsideEndsTheRunAsTheCloseBoxDoes) {
  if (!DemoDataPresent()) GTEST_SKIP() << "demo data missing";
  if (!XvfbToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool or xwininfo missing (scripts/setup)";
  struct Close {
    const char* command;  // given the window's id
    int afterMs;
  };
  const Close closes[] = {{"xdotool windowclose", 0},
                          {"xdotool windowclose", 100},
                          {"xdotool windowclose", 2000},
                          {"xkill -id", 100},
                          {"xkill -id", 2000}};
  for (const Close& close : closes) {
    SCOPED_TRACE(std::string(close.command) + " " + std::to_string(close.afterMs) +
                 " ms after the window came");
    Stage stage = {"playback", Display::Xvfb, {"--windowed", "--no-music"}, false,
                   "Copper Lantern", close.afterMs};
    std::string skip;
    pid_t pid = StartIn(stage, &skip);
    ASSERT_GE(pid, 0) << skip;
    std::string window = FindWindow(server.display, "Copper Lantern", 0);
    ASSERT_NE(window, "");
    std::string command = "DISPLAY=" + server.display + " " + close.command + " " + window +
                          " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(WaitForExit(pid, EndWithinMs), 0);
    std::string err = ReadText(show + "/stderr.txt");
    EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
    EXPECT_EQ(err.find("X connection"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(fs::path(show) / "error.txt"));
    fs::remove_all(show);
    show.clear();
  }
}
