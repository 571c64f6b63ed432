// Thread counts follow the processors the process may run on, not the machine's: a child
// started on a few of them (its affinity mask set before anything counts) starts that many
// crew threads, texture bands and rasteriser threads. And a control group's CPU quota is read
// as the processors it is worth.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/worker_crew.h"
#include "platform/cpu_quota.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "texgen/row_bands.h"

namespace {
struct ChildCounts {
  int crewSize = 0;       // WorkerCrewSize()
  int crewThreads = 0;    // distinct threads that ran the crew's parts
  int processThreads = 0; // the process's threads after the crew ran
  int bandThreads = 0;    // distinct threads that ran a tall texture operation's bands
  int rasteriserThreads = 0;  // LP_NUM_THREADS as the video start-up left it
};

int ThreadsOfThisProcess() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
  }
  return count;
}

// What the program counts and starts on exactly the processors of Mask.
ChildCounts CountInChild(const cpu_set_t& mask) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    ChildCounts counts;
    if (sched_setaffinity(0, sizeof mask, &mask) == 0) {
      counts.crewSize = WorkerCrewSize();
      std::mutex lock;
      std::set<std::thread::id> ran;
      RunOnWorkerCrew(counts.crewSize, [&](int) {
        std::lock_guard<std::mutex> hold(lock);
        ran.insert(std::this_thread::get_id());
      });
      counts.crewThreads = int(ran.size());
      counts.processThreads = ThreadsOfThisProcess();
      ran.clear();
      forRowBands(1024, [&](int32_t, int32_t) {
        std::lock_guard<std::mutex> hold(lock);
        ran.insert(std::this_thread::get_id());
      });
      counts.bandThreads = int(ran.size());
      unsetenv("LP_NUM_THREADS");
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      PlatformInitVideo();
      if (const char* told = std::getenv("LP_NUM_THREADS")) counts.rasteriserThreads = atoi(told);
    }
    const ssize_t wrote = write(pipeEnds[1], &counts, sizeof counts);
    _exit(wrote == ssize_t(sizeof counts) ? 0 : 1);
  }
  close(pipeEnds[1]);
  ChildCounts counts;
  EXPECT_EQ(read(pipeEnds[0], &counts, sizeof counts), ssize_t(sizeof counts));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return counts;
}

TEST(ProcessorCount, ThreadsStartedFollowTheAffinityMask) {
  // This process's own processors, so the test holds under taskset too.
  cpu_set_t own;
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &own)) cpus.push_back(cpu);
  const std::string cgroup = ReadFile("/proc/self/cgroup");
  int quota = 0;
  for (int q : {CgroupQuotaProcessors("/sys/fs/cgroup", cgroup),
                CgroupV1QuotaProcessors("/sys/fs/cgroup", cgroup)})
    if (q > 0 && (quota == 0 || q < quota)) quota = q;
  // Which of our processors the child gets: the first, two neighbours, three apart, all.
  const std::vector<std::vector<size_t>> masks = {
      {0}, {0, 1}, {0, 2, 4}, {1, 3, 5, 7}, {}};
  for (const std::vector<size_t>& picks : masks) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    size_t expected = 0;
    bool fits = true;
    for (size_t pick : picks) fits = fits && pick < cpus.size();
    if (!fits) continue;  // a machine with fewer processors has no such mask
    if (picks.empty())
      for (int cpu : cpus) CPU_SET(cpu, &mask);
    for (size_t pick : picks) CPU_SET(cpus[pick], &mask);
    expected = picks.empty() ? cpus.size() : picks.size();
    SCOPED_TRACE("processors allowed: " + std::to_string(expected));
    const ChildCounts counts = CountInChild(mask);
    // In a container whose CPU quota is smaller than the mask, the quota counts.
    const int n = quota > 0 ? std::min(int(expected), quota) : int(expected);
    EXPECT_EQ(counts.crewSize, n);
    EXPECT_EQ(counts.crewThreads, n);
    EXPECT_EQ(counts.processThreads, n);  // the main thread and n - 1 helpers, nothing more
    // A band holds at least half the split threshold of rows.
    EXPECT_EQ(counts.bandThreads, std::min(n, 1024 / (TexMinRowsToSplit / 2)));
    EXPECT_EQ(counts.rasteriserThreads, n);
  }
}

TEST(ProcessorCount, TheUsersRasteriserThreadCountStands) {
  setenv("LP_NUM_THREADS", "3", 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  PlatformInitVideo();
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "3");
}

TEST(CpuQuota, ProcessorsOfACpuMaxText) {
  const struct {
    const char* text;
    int processors;
  } cases[] = {
      {"max 100000\n", 0},       {"200000 100000\n", 2}, {"150000 100000", 2},
      {"50000 100000\n", 1},     {"100000 100000", 1},   {"1600000 100000\n", 16},
      {"", 0},                   {"0 100000", 0},        {"-1 100000", 0},
      {"200000", 0},             {"200000 0", 0},        {"garbage", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CpuQuotaProcessors(c.text), c.processors) << c.text;
}

TEST(CpuQuota, TheTightestGroupOnThePathToTheRootCounts) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / ("cgroup-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "outer/inner/leaf");
  auto write = [&](const fs::path& dir, const char* text) { std::ofstream(dir / "cpu.max") << text; };
  write(root / "outer", "400000 100000\n");
  write(root / "outer/inner", "250000 100000\n");
  write(root / "outer/inner/leaf", "max 100000\n");
  const struct {
    const char* procSelfCgroup;
    int processors;
  } cases[] = {
      {"0::/outer/inner/leaf\n", 3},  // the middle group's 2.5 CPUs, rounded up
      {"0::/outer\n", 4},
      {"0::/\n", 0},                  // the root has no quota file
      {"0::/missing/group\n", 0},
      {"12:cpu,cpuacct:/outer\n", 0},  // a v1 hierarchy: not read
      {"12:cpu,cpuacct:/x\n0::/outer/inner\n", 3},
      {"", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CgroupQuotaProcessors(root.string(), c.procSelfCgroup), c.processors)
        << c.procSelfCgroup;
  fs::remove_all(root);
}

TEST(CpuQuota, AVersion1CpuControllerIsReadToo) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / ("cgroup1-" + std::to_string(getpid()));
  fs::remove_all(root);
  auto group = [&](const fs::path& dir, const char* quota) {
    fs::create_directories(dir);
    std::ofstream(dir / "cpu.cfs_quota_us") << quota;
    std::ofstream(dir / "cpu.cfs_period_us") << "100000\n";
  };
  group(root / "cpu,cpuacct", "-1\n");
  group(root / "cpu,cpuacct/docker", "300000\n");
  group(root / "cpu,cpuacct/docker/box", "-1\n");
  group(root / "cpu", "-1\n");
  group(root / "cpu/alone", "150000\n");
  const struct {
    const char* procSelfCgroup;
    int processors;
  } cases[] = {
      {"4:cpu,cpuacct:/docker/box\n0::/\n", 3},  // the group above sets it
      {"4:cpu,cpuacct:/\n", 0},
      {"3:cpuacct,cpu:/alone\n", 2},  // not mounted under this name: under "cpu"
      {"2:cpuacct:/docker\n", 0},      // no cpu controller named
      {"0::/docker\n", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CgroupV1QuotaProcessors(root.string(), c.procSelfCgroup), c.processors)
        << c.procSelfCgroup;
  fs::remove_all(root);
}
}  // namespace
