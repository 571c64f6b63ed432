// xvfb.cpp — the test's X server and program runs.
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Xvfb StartXvfb(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with the test, however it ends
    close(fds[0]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  pollfd wait = {fds[0], POLLIN, 0};
  while (poll(&wait, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return {};
  }
  return {pid, ":" + number};
}

void StopXvfb(const Xvfb& server) {
  if (server.pid <= 0) return;
  kill(server.pid, SIGTERM);
  waitpid(server.pid, nullptr, 0);
}

bool XvfbToolsPresent() {
  return std::system("{ command -v Xvfb && command -v xdotool && command -v xwininfo; } >/dev/null") ==
         0;
}

namespace {
std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}
}  // namespace

std::string FindWindow(const std::string& display, const std::string& title, int waitMs,
                       pid_t owner) {
  // xwininfo lists each top-level window as `0x600002 "Title": (...)`.
  const std::string quoted = " \"" + title + "\":";
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  do {
    std::istringstream lines(Output("xwininfo -display " + display + " -root -children 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
      size_t at = line.find(quoted);
      if (at == std::string::npos) continue;
      std::istringstream words(line);
      std::string id;
      words >> id;
      if (id.rfind("0x", 0) == 0) return id;
    }
    if (owner > 0 && !ProcessRunning(owner)) break;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < end);
  return "";
}

bool WindowGone(const std::string& display, const std::string& title, int waitMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!FindWindow(display, title, 0).empty()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string WindowList(const std::string& display) {
  return Output("xwininfo -display " + display + " -root -children 2>&1");
}

bool SendKey(const std::string& display, const std::string& id, const char* key) {
  std::string command = "DISPLAY=" + display + " xdotool key --window " + id + " " + key;
  return std::system(command.c_str()) == 0;
}

pid_t StartProgram(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::string& errFile) {
  const std::string program = CL_BINARY_DIR "/shell/copper-lantern";
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that dies
  if (chdir(dir.c_str()) != 0) _exit(126);
  // Without a session bus, libdbus (which SDL's X11 video opens) forks dbus-launch from the
  // already threaded program, and that child has been seen to hang on an allocator lock before
  // its exec (under the sanitizers), holding the program before its window came. An address
  // that leads nowhere is what a machine without a bus answers, without the fork.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 0);
  for (const std::string& entry : environment) {
    size_t equals = entry.find('=');
    std::string name = entry.substr(0, equals), value = entry.substr(equals + 1);
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
  int null = open("/dev/null", O_RDWR);
  int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(null, 0);
  dup2(null, 1);
  dup2(err, 2);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int WaitForExit(pid_t pid, int waitMs) {
  // No process was started: waiting for -1 would reap any child and killing -1 would end
  // every process of the user.
  if (pid <= 0) return -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(5ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string ReadProcessFile(pid_t pid, const char* name) {
  // Read with the C calls: the process may end between the open and the read, which a C++
  // stream reports by throwing.
  std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return "";
  std::string text;
  char buffer[1024];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  std::fclose(file);
  return text;
}

namespace {
// Field 4 of /proc/PID/stat is the parent, field 3 the state; the name in field 2 may hold
// spaces, so the fields are read after its closing parenthesis.
bool ReadStat(pid_t pid, char* state, pid_t* parent) {
  std::string text = ReadProcessFile(pid, "stat");
  size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 1));
  return bool(rest >> *state >> *parent);
}
}  // namespace

std::vector<pid_t> Descendants(pid_t pid) {
  std::vector<pid_t> found = {pid};
  for (size_t i = 0; i < found.size(); ++i) {
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
      pid_t other = std::atoi(entry->path().filename().c_str());
      char state;
      pid_t parent;
      if (other > 0 && ReadStat(other, &state, &parent) && parent == found[i] && state != 'Z')
        found.push_back(other);
    }
  }
  found.erase(found.begin());
  return found;
}

bool ProcessRunning(pid_t pid) {
  char state;
  pid_t parent;
  return ReadStat(pid, &state, &parent) && state != 'Z';
}

std::vector<pid_t> RunningAfter(const std::vector<pid_t>& pids, int waitMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    std::vector<pid_t> running;
    for (pid_t pid : pids)
      if (ProcessRunning(pid)) running.push_back(pid);
    if (running.empty() || std::chrono::steady_clock::now() >= end) return running;
    std::this_thread::sleep_for(10ms);
  }
}
