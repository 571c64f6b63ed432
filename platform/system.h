// system.h — the file, process and memory calls that differ between Linux and Windows.
//
// The one place besides the SDL layer that knows which system it runs on. Plain C++ with no
// SDL, so the command-line tools link it too. Errors leave errno set where the text says so,
// so callers keep their own messages (std::strerror) on both systems.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Keeps large freed blocks in the process (the software GL driver allocates and frees them
// every frame). Nothing to do where the allocator has no such settings.
void SystemTuneAllocator();

// Zeroed memory straight from the system, whatever the allocator keeps: pages nobody writes
// are never faulted in. For large tables that stay mostly zero. Null when there is none.
void* SystemAllocatePages(size_t size);
// Size is what SystemAllocatePages was given. Accepts null.
void SystemFreePages(void* pages, size_t size);

// Changes the working directory; false with errno set.
bool SystemChangeDirectory(const std::string& dir);
int SystemProcessId();
// The processors this process may run on: those of its affinity mask, fewer where a CPU quota
// of its control group allows less time (a container limited to two CPUs), at least 1. What
// thread counts are made from; the machine's own count may be many more.
int SystemProcessorCount();
// True when an opened stream is a folder (Linux lets fopen open one for reading).
bool SystemIsDirectory(std::FILE* file);
// True when Path names a regular file.
bool SystemIsRegularFile(const char* path);
// Sets a variable of this process's environment (seen by libraries read after it).
void SystemSetEnvironment(const char* name, const char* value);
// The running program's own file, so it can find what was installed beside it; empty when
// the system does not say.
std::string SystemProgramPath();
// The user's folder for a program's state files ($XDG_STATE_HOME or ~/.local/state on Linux,
// %LOCALAPPDATA% on Windows); empty when the environment names none.
std::string SystemStateFolder();

// A file read by position, from any thread, with no shared file offset: -1 and errno on
// failure. The descriptor is not inherited by child processes.
int SystemOpenRead(const char* path);
// The size of an open regular file; false when it is no regular file.
bool SystemRegularFileSize(int fd, int64_t* size);
// Reads up to Count bytes at Offset: the bytes read, 0 at the end, -1 on an error.
int64_t SystemReadAt(int fd, void* dest, int64_t count, int64_t offset);
void SystemCloseFile(int fd);  // accepts -1

// A program started with a pipe to its standard input, its arguments passed as they are
// (no shell in between, so no file name can change what runs).
struct SystemChild;
// True when Name can be started from the PATH (on Windows with ".exe" added).
bool SystemFindProgram(const char* name);
// The file name of program Name as the user would look for it ("ffmpeg.exe" on Windows).
std::string SystemProgramFileName(const char* name);
// Args[0] is the program. Null when it cannot be started.
SystemChild* SystemChildStart(const std::vector<std::string>& args);
// False once the child stopped reading (a closed pipe never kills this process).
bool SystemChildWrite(SystemChild* child, const void* data, size_t size);
// Closes the pipe, waits for the child and frees it: true when it exited with code 0.
bool SystemChildFinish(SystemChild* child);
// Ends the child at once (its output is cut), so a write to it fails instead of waiting;
// SystemChildFinish still closes and frees it.
void SystemChildTerminate(SystemChild* child);

// Signals that ask the program to stop (SIGINT, SIGTERM, SIGHUP; on Windows the console's
// Ctrl+C, Ctrl+Break and close events). After SystemCatchStopSignals the first such signal is
// only noted: every loop that can run for long (the dialog, loading, playback, offline
// rendering, a message box) polls SystemStopSignal and ends its work, so the display mode,
// the sound device, child processes and cut output are dealt with on the way out.
void SystemCatchStopSignals();
// 0 while none has come, else the number of the first one (SIGINT 2, SIGTERM 15, SIGHUP 1).
int SystemStopSignal();
// The shell's convention for a program ended by signal Signal: 128 + Signal (130, 143, 129).
inline int StopSignalExitCode(int signal) { return 128 + signal; }

// Runs Work(Data) in a child process and waits for it, for work that waits on a person (a
// message box). The child never outlives this process, however this one ends (SIGKILL
// included), and a stop signal while waiting ends it at once. Work's result (0 to 255), or -1
// when the child could not start or did not finish by itself. On Windows the work runs here.
int SystemRunInChild(int (*work)(void*), void* data);
