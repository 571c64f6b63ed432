// xvfb.h — an X server of a test's own, and the program run on it as a user runs it.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// One Xvfb for a test's life; it goes with the test process however that ends.
struct Xvfb {
  pid_t pid = -1;
  std::string display;  // ":N"
};
// Xvfb picks a free display number itself and writes it to a pipe once it accepts clients,
// so servers started side by side never race for one. pid -1 when it did not start.
Xvfb StartXvfb(int width, int height);
void StopXvfb(const Xvfb& server);
// True when Xvfb, xdotool and xwininfo are there (scripts/setup installs them).
bool XvfbToolsPresent();

// The id ("0x...") of a top-level window titled exactly Title on Display, waiting up to
// WaitMs for it (and no longer than process Owner runs, when given); empty when none came.
std::string FindWindow(const std::string& display, const std::string& title, int waitMs,
                       pid_t owner = -1);
// True once Display has no top-level window titled Title, waiting up to WaitMs: the server
// drops a window a moment after its client has gone.
bool WindowGone(const std::string& display, const std::string& title, int waitMs);
// The top-level windows of Display as xwininfo lists them, for failure messages.
std::string WindowList(const std::string& display);
// Sends key Key (an xdotool name such as "Return") to window Id.
bool SendKey(const std::string& display, const std::string& id, const char* key);

// The copper-lantern of this build, started in Dir with Args, standard output dropped and
// standard error kept in ErrFile. Environment entries "NAME=VALUE" are added; "NAME=" unsets.
pid_t StartProgram(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::string& errFile);
// The exit code, 128 + N when signal N ended it, or -1 when it was still running after
// WaitMs (it is then killed) or Pid is not a process (a failed start).
int WaitForExit(pid_t pid, int waitMs);
// Every living process started by Pid, and by those in turn.
std::vector<pid_t> Descendants(pid_t pid);
// True while Pid runs (a zombie does not).
bool ProcessRunning(pid_t pid);
// Those of Pids still running after up to WaitMs: a process told to end takes a moment.
std::vector<pid_t> RunningAfter(const std::vector<pid_t>& pids, int waitMs);
// /proc/Pid/Name as text; empty once the process has gone.
std::string ReadProcessFile(pid_t pid, const char* name);
