// system_posix.cpp — the calls of system.h on Linux (glibc).
#include "platform/system.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cpu_quota.h"

namespace {
constexpr size_t TrimThreshold = size_t(256) << 20;
// Blocks from this size up come straight from the system as fresh zero pages. The driver's
// largest per-frame blocks (a colour or depth buffer of a 2880 x 2160 picture, 24 MiB) stay on
// the heap: handed back and faulted in again each frame they cost a 4K recording a third of
// its main thread. glibc takes no larger threshold than this one.
constexpr size_t MmapThreshold = size_t(32) << 20;
constexpr size_t HugePageSize = size_t(2) << 20;
// What start-up puts on the heap: the pictures' pixel copies, the driver's texture storage and
// render targets, the decoders' buffers (about 150 MiB). Below the trim threshold, so it stays.
constexpr size_t HugeHeapReserve = size_t(192) << 20;
// More than the libraries' constructors leave free on the heap and less than the mmap
// threshold: allocating it makes the heap grow by it plus the pad, in one step.
constexpr size_t HeapGrowBlock = size_t(4) << 20;
constexpr size_t DefaultTopPad = size_t(128) << 10;

// On the virtual machines we run on, the first touch of a 4 KiB page costs about 11 us (a trap
// to the host each); as part of a 2 MiB page it costs well under a tenth of that. Start-up
// touches some 150 MiB of fresh heap, so the heap grows by the reserve at once and the range
// is marked for huge pages, which the kernel then uses on first touch (its setting is
// "madvise"). Untouched, the reserve costs address space only.
void ReserveHugePageHeap() {
  char* before = static_cast<char*>(sbrk(0));
  mallopt(M_TOP_PAD, int(HugeHeapReserve));
  // Through a volatile, or the compiler drops an allocation that is freed unused.
  static void* volatile grow;
  grow = std::malloc(HeapGrowBlock);
  mallopt(M_TOP_PAD, int(DefaultTopPad));
  std::free(grow);
  grow = nullptr;
  char* after = static_cast<char*>(sbrk(0));
  if (before == reinterpret_cast<char*>(-1) || after <= before) return;  // not a brk heap
  uintptr_t first = (reinterpret_cast<uintptr_t>(before) + HugePageSize - 1) & ~(HugePageSize - 1);
  uintptr_t last = reinterpret_cast<uintptr_t>(after) & ~(HugePageSize - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
}  // namespace

void SystemTuneAllocator() {
  // Without these glibc hands the software GL driver's per-frame blocks back to the kernel each
  // time and a busy frame runs three times slower.
  mallopt(M_TRIM_THRESHOLD, int(TrimThreshold));
  mallopt(M_MMAP_THRESHOLD, int(MmapThreshold));
  // Every thread allocates from the one heap, so the pictures the decoding threads make land
  // in the huge pages too (a thread's own arena would fault its memory in 4 KiB at a time).
  mallopt(M_ARENA_MAX, 1);
  ReserveHugePageHeap();
}

void* SystemAllocatePages(size_t size) {
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void SystemFreePages(void* pages, size_t size) {
  if (pages) munmap(pages, size);
}

bool SystemChangeDirectory(const std::string& dir) { return chdir(dir.c_str()) == 0; }

int SystemProcessId() { return int(getpid()); }

bool SystemIsDirectory(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SystemIsRegularFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

int SystemProcessorCount() {
  int count = 0;
  // The mask's size grows until the kernel takes it: machines with more than the default
  // set's 1024 processors exist.
  for (int bits = CPU_SETSIZE; bits <= 1 << 16 && count == 0; bits *= 2) {
    cpu_set_t* set = CPU_ALLOC(size_t(bits));
    if (!set) break;
    const size_t bytes = CPU_ALLOC_SIZE(size_t(bits));
    if (sched_getaffinity(0, bytes, set) == 0)
      count = CPU_COUNT_S(bytes, set);
    else if (errno != EINVAL)
      bits = 1 << 16;  // nothing a larger mask mends
    CPU_FREE(set);
  }
  if (count <= 0) count = int(sysconf(_SC_NPROCESSORS_ONLN));
  std::string cgroup;
  if (std::FILE* file = std::fopen("/proc/self/cgroup", "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) cgroup.append(buffer, got);
    std::fclose(file);
  }
  for (int quota : {CgroupQuotaProcessors("/sys/fs/cgroup", cgroup),
                    CgroupV1QuotaProcessors("/sys/fs/cgroup", cgroup)})
    if (quota > 0 && quota < count) count = quota;
  return count < 1 ? 1 : count;
}

void SystemSetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

std::string SystemProgramPath() {
  // The link names the file even when the program was started through another link or a
  // relative path, so a moved installation still finds its own folders.
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || size_t(length) >= sizeof path) return "";
  return std::string(path, size_t(length));
}

std::string SystemStateFolder() {
  // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state";
  return "";
}

int SystemOpenRead(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

bool SystemRegularFileSize(int fd, int64_t* size) {
  struct stat info = {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *size = int64_t(info.st_size);
  return true;
}

int64_t SystemReadAt(int fd, void* dest, int64_t count, int64_t offset) {
  for (;;) {
    ssize_t n = pread(fd, dest, size_t(count), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

void SystemCloseFile(int fd) {
  if (fd >= 0) close(fd);
}

struct SystemChild {
  pid_t pid = -1;
  int pipe = -1;
};

bool SystemFindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    size_t length = end == std::string::npos ? std::string::npos : end - start;
    std::string dir = dirs.substr(start, length);
    // An empty entry in PATH means the current directory.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0 && SystemIsRegularFile(candidate.c_str())) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::string SystemProgramFileName(const char* name) { return name; }

SystemChild* SystemChildStart(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    // A group of its own: Ctrl+C at the terminal reaches this program alone, which then
    // decides what becomes of the child and its output.
    setpgid(0, 0);
    dup2(fds[0], 0);
    close(fds[0]);
    close(fds[1]);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  close(fds[0]);
  // A child that stops reading shows as a write error, not as this process's silent death.
  signal(SIGPIPE, SIG_IGN);
  return new SystemChild{pid, fds[1]};
}

bool SystemChildWrite(SystemChild* child, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(child->pipe, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

bool SystemChildFinish(SystemChild* child) {
  close(child->pipe);
  int status = 0;
  // A stop signal interrupts the wait; the child is still waited for, so none is left.
  pid_t waitedFor;
  do waitedFor = waitpid(child->pid, &status, 0);
  while (waitedFor < 0 && errno == EINTR);
  bool waited = waitedFor == child->pid;
  delete child;
  return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SystemChildTerminate(SystemChild* child) { kill(child->pid, SIGKILL); }

namespace {
volatile sig_atomic_t stopSignal = 0;

void NoteStopSignal(int signal) {
  if (stopSignal == 0) stopSignal = signal;
}
}  // namespace

void SystemCatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking wait (a pipe write, waitpid) returns EINTR, so its loop can look.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int SystemStopSignal() { return stopSignal; }

namespace {
// Any process the child starts in turn (SDL starts one for its X11 message box) goes with it.
void DieWithParent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }
}  // namespace

int SystemRunInChild(int (*work)(void*), void* data) {
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    DieWithParent();
    if (getppid() != parent) _exit(127);  // the parent died before the line above
    pthread_atfork(nullptr, nullptr, DieWithParent);
    // The parent's noting handlers would keep this child alive on Ctrl+C.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    // _exit: the parent's exit handlers (the display mode, buffered output) are the parent's.
    _exit(work(data) & 0xff);
  }
  // Polled rather than a blocking wait, so a signal that comes just before the wait cannot
  // leave it waiting for a person.
  constexpr long PollNanos = 10 * 1000 * 1000;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    if (SystemStopSignal() != 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    timespec pause = {0, PollNanos};
    nanosleep(&pause, nullptr);
  }
}
