// Offline rendering under bad conditions: a full disk, a folder that cannot be written, a
// name it does not write, a stop signal. Every case ends with its exit code and message, at
// once, with nothing cut left behind and no ffmpeg left running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/offline_shots.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
const char* const Program = CL_BINARY_DIR "/shell/copper-lantern";

struct ProgramRun {
  int exitCode = -1;  // -1: ended by a signal it did not handle, or killed after a minute
  std::string err;
  double secondsAfterSignal = 0;
  std::vector<pid_t> children;  // the program's processes just before the signal
};

// Runs the program in Folder with Args, its standard error read through a pipe (a file
// would meet the size limit too). FileSizeLimit > 0 makes every file it (or ffmpeg) writes
// stop growing there, as on a full disk: SIGXFSZ is ignored, so the write fails with EFBIG.
// With StopSignal, the signal is sent once Ready(standard error so far) holds.
ProgramRun RunProgram(const std::string& folder, const std::vector<std::string>& args,
                      rlim_t fileSizeLimit = 0, int stopSignal = 0,
                      const std::function<bool(const std::string&)>& ready = nullptr) {
  std::vector<std::string> copies = {Program};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  int errPipe[2];
  if (pipe(errPipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int none = open("/dev/null", O_RDWR);
    dup2(errPipe[1], 2);
    close(errPipe[0]);
    close(errPipe[1]);
    dup2(none, 1);
    dup2(none, 0);
    if (fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit = {fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(Program, argv.data());
    _exit(127);
  }
  ProgramRun run;
  close(errPipe[1]);
  fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
  auto readErr = [&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) run.err.append(buffer, size_t(n));
  };
  Clock::time_point begin = Clock::now(), signalled;
  bool sent = false;
  int status = 0;
  for (;;) {
    readErr();
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (Clock::now() - begin > std::chrono::seconds(60)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running after a minute: killed";
      break;
    }
    if (stopSignal && !sent && ready && ready(run.err)) {
      run.children = Descendants(pid);
      kill(pid, stopSignal);
      signalled = Clock::now();
      sent = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (sent) run.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - signalled).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // ffmpeg may still hold the pipe if it outlived the program: read what is there, no more.
  readErr();
  close(errPipe[0]);
  return run;
}

// The frame count of the summary line ("N frames in ..."), -1 when there is none.
int FramesRendered(const std::string& err) {
  size_t at = err.rfind(" frames in ");
  if (at == std::string::npos) return -1;
  size_t begin = err.rfind('\n', at);
  return std::stoi(err.substr(begin == std::string::npos ? 0 : begin + 1));
}

// Makes Dir a folder nothing can be written in, root included (permission bits do not stop
// root; the immutable flag does, where the file system has it). False when neither works.
bool MakeReadOnly(const fs::path& dir) {
  fs::create_directories(dir);
  chmod(dir.c_str(), 0555);
  auto writable = [&] {
    fs::path probe = dir / "probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return false;
    close(fd);
    fs::remove(probe);
    return true;
  };
  if (!writable()) return true;
  std::string command = "chattr +i '" + dir.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0 && !writable();
}

void Unlock(const fs::path& dir) {
  std::string command = "chattr -i '" + dir.string() + "' 2>/dev/null";
  (void)std::system(command.c_str());
  chmod(dir.c_str(), 0755);
}

bool EmptyFolder(const fs::path& dir) { return fs::is_directory(dir) && fs::is_empty(dir); }
}  // namespace

// Test names, not bytes, when a case fails.
struct DamageCase;
struct SignalCase;
void PrintTo(const DamageCase& c, std::ostream* out);
void PrintTo(const SignalCase& c, std::ostream* out);

// (output place, damage) -> exit code, message, what is left.
struct DamageCase {
  const char* name;
  std::vector<std::string> args;   // after --dir-less defaults: run in the show folder
  rlim_t fileSizeLimit;            // 0: none
  bool readOnlyFolder;             // "ro" is made a folder nothing can be written in
  int exitCode;
  std::vector<std::string> said;   // parts of the message
  std::vector<std::string> absent; // paths that must not exist afterwards
  int mostFrames;                  // rendered at most this many (-1: none rendered at all)
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class RecordDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RecordDamage, EndsAtOnceWithItsMessageAndLeavesNothingCut) {
  ASSERT_TRUE(DemoDataPresent());
  const DamageCase& c = GetParam();
  fs::path folder = MakeShowFolder("");
  std::ofstream(folder / "afile") << "a file, not a folder\n";
  if (c.readOnlyFolder && !MakeReadOnly(folder / "ro")) {
    Unlock(folder / "ro");
    fs::remove_all(folder);
    GTEST_SKIP() << "no way to make a folder read-only here; the under-a-file rows stand in";
  }
  std::vector<std::string> args = {"--size", "160x120"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ProgramRun run = RunProgram(folder.string(), args, c.fileSizeLimit);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  for (const std::string& part : c.said)
    EXPECT_NE(run.err.find(part), std::string::npos) << "\"" << part << "\" in\n" << run.err;
  for (const std::string& path : c.absent)
    EXPECT_FALSE(fs::exists(folder / path)) << path << " is left\n" << run.err;
  int frames = FramesRendered(run.err);
  if (c.mostFrames < 0)
    EXPECT_EQ(frames, -1) << "refused before rendering\n" << run.err;
  else
    EXPECT_LE(frames, c.mostFrames) << "ends at the first failed write\n" << run.err;
  if (c.readOnlyFolder) {
    EXPECT_TRUE(EmptyFolder(folder / "ro"));
    Unlock(folder / "ro");
  }
  fs::remove_all(folder);
}

// From 90 s on the show has 700 frames to go; a file stopped at 48 KB fills after a few dozen
// of them in the video, and at the first byte of a PNG.
INSTANTIATE_TEST_SUITE_P(
    Places, RecordDamage,
    ::testing::Values(
        DamageCase{"VideoOnAFullDisk", {"--start", "90000", "--record", "out.mp4"}, 48 << 10,
                   false, 1, {"cannot write ", "out.mp4: ffmpeg stopped taking frames"},
                   {"out.mp4", "out.mp4.part"}, 400},
        DamageCase{"ArchiveOnAFullDisk", {"--start", "90000", "--record", "out.mkv"}, 48 << 10,
                   false, 1, {"out.mkv: ffmpeg stopped taking frames"},
                   {"out.mkv", "out.mkv.part"}, 100},
        DamageCase{"FramesOnAFullDisk", {"--start", "90000", "--record", "frames"}, 1, false, 1,
                   {"cannot write ", "frame-000000.png: File too large"}, {"frames"}, 8},
        // The frames between shots are drawn but not written, so some may be drawn before the
        // writer reports the failed first shot (more, the faster frames are drawn and the busier
        // the machine is); the run must end long before the next shot is due, 300 frames on.
        DamageCase{"ShotsOnAFullDisk",
                   {"--start", "90000", "--shots", "90000,95000,100000", "--out", "shots"}, 1,
                   false, 1, {"shot-0090000.png: File too large"}, {"shots"}, 300},
        DamageCase{"VideoInAReadOnlyFolder", {"--record", "ro/out.mp4"}, 0, true, 1,
                   {"cannot write ", "ro/out.mp4: "}, {}, -1},
        DamageCase{"FramesInAReadOnlyFolder", {"--record", "ro"}, 0, true, 1,
                   {"cannot write in the folder ", "/ro: "}, {}, -1},
        DamageCase{"FramesUnderAReadOnlyFolder", {"--record", "ro/frames"}, 0, true, 1,
                   {"cannot make the folder ", "ro/frames: "}, {}, -1},
        DamageCase{"ShotsInAReadOnlyFolder", {"--shots", "1000", "--out", "ro"}, 0, true, 1,
                   {"cannot write in the folder ", "/ro: "}, {}, -1},
        DamageCase{"VideoInAMissingFolder", {"--record", "missing/out.mp4"}, 0, false, 1,
                   {"there is no folder ", "/missing"}, {"missing"}, -1},
        DamageCase{"VideoUnderAFile", {"--record", "afile/out.mp4"}, 0, false, 1,
                   {"there is no folder ", "/afile"}, {}, -1},
        DamageCase{"FramesUnderAFile", {"--record", "afile/frames"}, 0, false, 1,
                   {"cannot make the folder ", "afile/frames: "}, {}, -1},
        DamageCase{"ShotsUnderAFile", {"--shots", "1000", "--out", "afile/shots"}, 0, false, 1,
                   {"cannot make the folder ", "afile/shots: "}, {}, -1},
        DamageCase{"WebM", {"--record", "out.webm"}, 0, false, 2,
                   {"OUT.mp4", "OUT.mkv", "not \"out.webm\""}, {"out.webm"}, -1},
        DamageCase{"Gif", {"--record", "out.gif"}, 0, false, 2, {"not \"out.gif\""},
                   {"out.gif"}, -1},
        DamageCase{"Avi", {"--record", "out.AVI"}, 0, false, 2, {"not \"out.AVI\""},
                   {"out.AVI"}, -1},
        DamageCase{"Mov", {"--record", "out.mov"}, 0, false, 2, {"not \"out.mov\""},
                   {"out.mov"}, -1},
        DamageCase{"OddSideForH264", {"--size", "161x120", "--record", "out.mp4"}, 0, false, 2,
                   {"even sides", "161x120"}, {"out.mp4", "out.mp4.part"}, -1}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// (output, signal) -> exit code, time to end, children left, output left.
struct SignalCase {
  const char* name;
  std::vector<std::string> args;
  int signal;
  int exitCode;
  std::vector<std::string> absent;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class RecordSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(RecordSignal, EndsRenderingWithTheShellsCodeAndRemovesTheCutOutput) {
  ASSERT_TRUE(DemoDataPresent());
  const SignalCase& c = GetParam();
  fs::path folder = MakeShowFolder("");
  std::vector<std::string> args = {"--size", "160x120"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  // Sent once the first progress line shows, a second into the whole show's rendering.
  ProgramRun run = RunProgram(folder.string(), args, 0, c.signal, [](const std::string& err) {
    return err.find("\rframe ") != std::string::npos;
  });
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find("stopped by signal " + std::to_string(c.signal)), std::string::npos)
      << run.err;
  int frames = FramesRendered(run.err);
  EXPECT_GT(frames, 0) << run.err;
  EXPECT_LT(frames, 3000) << "the show has 6,098 frames; it ended when told\n" << run.err;
  // Not a speed figure: a run that ignored the signal would go on for many seconds more.
  EXPECT_LT(run.secondsAfterSignal, 10.0);
  for (pid_t child : run.children)
    EXPECT_FALSE(ProcessRunning(child)) << "child " << child << " left";
  for (const std::string& path : c.absent)
    EXPECT_FALSE(fs::exists(folder / path)) << path << " is left\n" << run.err;
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, RecordSignal,
    ::testing::Values(
        SignalCase{"VideoInterrupted", {"--record", "out.mp4"}, SIGINT, 130,
                   {"out.mp4", "out.mp4.part"}},
        SignalCase{"VideoTerminated", {"--record", "out.mp4"}, SIGTERM, 143,
                   {"out.mp4", "out.mp4.part"}},
        SignalCase{"ArchiveHungUp", {"--record", "out.mkv"}, SIGHUP, 129,
                   {"out.mkv", "out.mkv.part"}},
        SignalCase{"FramesTerminated", {"--record", "frames"}, SIGTERM, 143, {"frames"}},
        SignalCase{"ShotsInterrupted", {"--shots", "100000", "--out", "shots"}, SIGINT, 130,
                   {"shots"}}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });
