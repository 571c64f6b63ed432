// The crew runs every part of every call exactly once, whatever the calls before asked for,
// and a second caller waits for the first instead of mixing its parts in.
#include "engine/worker_crew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
// Runs `parts` parts and gives back how often each ran.
std::vector<int> RunCounting(int parts) {
  std::vector<std::atomic<int>> ran(size_t(std::max(parts, 1)));
  RunOnWorkerCrew(parts, [&](int k) { ran[size_t(k)].fetch_add(1); });
  return std::vector<int>(ran.begin(), ran.end());
}

TEST(WorkerCrew, RunsEveryPartOnceAsTheCrewGrowsAndShrinks) {
  // Helpers left out of a call (fewer parts than helpers) must not run a part of it, nor miss
  // one of the next call that wants them again.
  for (int parts : {1, 3, 2, 4, 1, 4, 2, 3, 0})
    for (int repeat = 0; repeat < 50; ++repeat)
      EXPECT_EQ(RunCounting(parts), std::vector<int>(size_t(std::max(parts, 1)), 1))
          << parts << " parts, call " << repeat;
}

TEST(WorkerCrew, PartsOfOneCallAllFinishBeforeItReturns) {
  // The caller watches for the helpers for a while and then sleeps: a helper that finishes
  // at once, one a little later, and one long after the watching has stopped.
  struct Row {
    const char* name;
    std::chrono::microseconds helperTakes;
    int calls;
  };
  const Row rows[] = {{"at once", std::chrono::microseconds(0), 200},
                      {"a little later", std::chrono::microseconds(100), 50},
                      {"long after", std::chrono::microseconds(3000), 10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::atomic<int> finished{0};
    for (int call = 1; call <= row.calls; ++call) {
      RunOnWorkerCrew(3, [&](int k) {
        if (k == 2) std::this_thread::sleep_for(row.helperTakes);
        if (k != 0) std::this_thread::yield();
        finished.fetch_add(1);
      });
      ASSERT_EQ(finished.load(), 3 * call);
    }
  }
}

TEST(WorkerCrew, TwoCallersTakeTurns) {
  std::atomic<int> inside{0}, most{0};
  auto caller = [&] {
    for (int call = 0; call < 200; ++call)
      RunOnWorkerCrew(2, [&](int) {
        const int now = inside.fetch_add(1) + 1;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::yield();
        inside.fetch_sub(1);
      });
  };
  std::thread other(caller);
  caller();
  other.join();
  EXPECT_LE(most.load(), 2);  // never more than one call's two parts at once
}
}  // namespace
