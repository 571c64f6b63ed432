// system_windows.cpp — the calls of system.h on Windows (MinGW-w64, the Microsoft C runtime).
#include "platform/system.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

// The Windows heap keeps freed blocks without being asked.
void SystemTuneAllocator() {}

void* SystemAllocatePages(size_t size) {
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void SystemFreePages(void* pages, size_t) {
  if (pages) VirtualFree(pages, 0, MEM_RELEASE);
}

bool SystemChangeDirectory(const std::string& dir) { return _chdir(dir.c_str()) == 0; }

int SystemProcessId() { return _getpid(); }

bool SystemIsDirectory(std::FILE* file) {
  struct _stat64 info;
  return _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR;
}

bool SystemIsRegularFile(const char* path) {
  struct _stat64 info;
  return _stat64(path, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

int SystemProcessorCount() {
  // The mask covers the process's processor group (up to 64 processors): where the process
  // may run, as `start /affinity` or a job object sets it.
  DWORD_PTR process = 0, system = 0;
  int count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    for (; process; process &= process - 1) ++count;
  if (count == 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    count = int(info.dwNumberOfProcessors);
  }
  return count < 1 ? 1 : count;
}

std::string SystemProgramPath() {
  char path[MAX_PATH * 4];
  DWORD length = GetModuleFileNameA(nullptr, path, DWORD(sizeof path));
  if (length == 0 || length >= sizeof path) return "";
  return std::string(path, length);
}

std::string SystemStateFolder() {
  const char* local = std::getenv("LOCALAPPDATA");
  return local && local[0] ? local : "";
}

void SystemSetEnvironment(const char* name, const char* value) {
  // The C runtime keeps its own copy of the environment; SDL reads the system's.
  _putenv_s(name, value);
  SetEnvironmentVariableA(name, value);
}

int SystemOpenRead(const char* path) { return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

bool SystemRegularFileSize(int fd, int64_t* size) {
  struct _stat64 info = {};
  if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return false;
  *size = int64_t(info.st_size);
  return true;
}

int64_t SystemReadAt(int fd, void* dest, int64_t count, int64_t offset) {
  // A read with its own offset: the streaming thread and the loader never share a position.
  HANDLE file = HANDLE(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED at = {};
  at.Offset = DWORD(uint64_t(offset) & 0xffffffffu);
  at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
  DWORD want = count > 0x40000000 ? 0x40000000 : DWORD(count), got = 0;
  if (!ReadFile(file, dest, want, &got, &at)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return int64_t(got);
}

void SystemCloseFile(int fd) {
  if (fd >= 0) _close(fd);
}

struct SystemChild {
  HANDLE process = nullptr;
  HANDLE pipe = nullptr;
};

bool SystemFindProgram(const char* name) {
  char found[MAX_PATH];
  return SearchPathA(nullptr, name, ".exe", MAX_PATH, found, nullptr) > 0;
}

std::string SystemProgramFileName(const char* name) { return std::string(name) + ".exe"; }

namespace {
// Quotes one argument so that the child's C runtime splits the command line back into exactly
// the arguments given (backslashes count only before a quote).
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}
}  // namespace

SystemChild* SystemChildStart(const std::vector<std::string>& args) {
  if (args.empty()) return nullptr;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 20)) return nullptr;
  // Only the child's end is inherited, or the child would never see the end of its input.
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + QuoteArgument(a);
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = readEnd;
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &start, &process);
  CloseHandle(readEnd);
  if (!started) {
    CloseHandle(writeEnd);
    return nullptr;
  }
  CloseHandle(process.hThread);
  return new SystemChild{process.hProcess, writeEnd};
}

bool SystemChildWrite(SystemChild* child, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    DWORD want = size > 0x40000000 ? 0x40000000 : DWORD(size);
    if (!WriteFile(child->pipe, bytes, want, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool SystemChildFinish(SystemChild* child) {
  CloseHandle(child->pipe);
  DWORD code = 1;
  bool waited = WaitForSingleObject(child->process, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(child->process, &code);
  CloseHandle(child->process);
  delete child;
  return waited && code == 0;
}

void SystemChildTerminate(SystemChild* child) { TerminateProcess(child->process, 1); }

namespace {
volatile LONG stopSignal = 0;

BOOL WINAPI NoteConsoleEvent(DWORD event) {
  // Ctrl+C is SIGINT's counterpart, Ctrl+Break and closing the console SIGTERM's and SIGHUP's.
  LONG signal = event == CTRL_C_EVENT ? 2 : event == CTRL_CLOSE_EVENT ? 1 : 15;
  InterlockedCompareExchange(&stopSignal, signal, 0);
  return TRUE;
}
}  // namespace

void SystemCatchStopSignals() { SetConsoleCtrlHandler(NoteConsoleEvent, TRUE); }

int SystemStopSignal() { return int(InterlockedCompareExchange(&stopSignal, 0, 0)); }

// A message box ends with the process on Windows: no child is needed.
int SystemRunInChild(int (*work)(void*), void* data) { return work(data); }
