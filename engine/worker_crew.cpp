// worker_crew.cpp — the helpers, each woken on a bell of its own, and a count of parts still
// running that the caller watches.
#include "engine/worker_crew.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system.h"

namespace {
// One helper's bell: the round it was last asked to take part in. Woken together on one
// condition variable, the helpers would queue for its lock one after another, each waiting for
// the one before it to be scheduled; rung one by one they start side by side. Ringing takes the
// ringer about 8 microseconds a bell, so the bells are rung down a tree: the caller rings the
// first few helpers and each of them the next few before it starts its part.
struct Helper {
  std::mutex lock;
  std::condition_variable wake;
  uint64_t round = 0;
};

struct WorkerCrew {
  std::mutex oneCaller;                          // held for a whole call
  std::vector<std::unique_ptr<Helper>> helpers;  // helpers[k - 1] takes part k
  uint64_t round = 0;                            // bumped by every call
  const std::function<void(int)>* part = nullptr;
  int parts = 0;                // of this round
  std::atomic<int> working{0};  // the helpers' parts of this round not yet finished
  std::mutex doneLock;          // guards callerAsleep
  std::condition_variable done;
  bool callerAsleep = false;
};

// Never destroyed: the helpers sleep on it until the process ends, so nothing has to stop them
// in a particular order at exit.
WorkerCrew& Crew() {
  static WorkerCrew* crew = new WorkerCrew;
  return *crew;
}

constexpr int Branches = 4;

void Ring(WorkerCrew& crew, int k) {
  Helper& helper = *crew.helpers[size_t(k - 1)];
  {
    std::lock_guard<std::mutex> hold(helper.lock);
    helper.round = crew.round;
  }
  helper.wake.notify_one();
}

// Rings the helpers below part k of the tree: k * Branches + 1 ... k * Branches + Branches.
void RingBelow(WorkerCrew& crew, int k) {
  for (int j = k * Branches + 1; j <= k * Branches + Branches && j < crew.parts; ++j)
    Ring(crew, j);
}

void HelperLoop(WorkerCrew* crew, Helper* self, int k) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(self->lock);
      self->wake.wait(hold, [&] { return self->round != seen; });
      seen = self->round;
    }
    RingBelow(*crew, k);
    (*crew->part)(k);
    // The caller may return the moment the count reaches zero: nothing of the round is
    // touched after it.
    if (crew->working.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> hold(crew->doneLock);
      if (crew->callerAsleep) crew->done.notify_one();
    }
  }
}

// The helpers of a round finish within tens of microseconds of one another, and a thread put
// to sleep takes a virtual machine 0.1 to 0.2 ms to wake: as long as a tenth of a frame's
// composition on 15 cores. So the caller watches the count for a while, giving way to any
// thread that wants its core, and sleeps only when a helper is held up for longer.
constexpr auto WatchFor = std::chrono::microseconds(500);

void AwaitHelpers(WorkerCrew& crew) {
  const auto until = std::chrono::steady_clock::now() + WatchFor;
  while (crew.working.load(std::memory_order_acquire) != 0) {
    if (std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
      continue;
    }
    std::unique_lock<std::mutex> hold(crew.doneLock);
    crew.callerAsleep = true;
    crew.done.wait(hold, [&] { return crew.working.load(std::memory_order_acquire) == 0; });
    crew.callerAsleep = false;
    return;
  }
}
}  // namespace

void RunOnWorkerCrew(int parts, const std::function<void(int)>& part) {
  if (parts <= 1) {
    part(0);
    return;
  }
  WorkerCrew& crew = Crew();
  std::lock_guard<std::mutex> one(crew.oneCaller);
  while (int(crew.helpers.size()) < parts - 1) {
    crew.helpers.push_back(std::make_unique<Helper>());
    std::thread(HelperLoop, &crew, crew.helpers.back().get(), int(crew.helpers.size())).detach();
  }
  crew.part = &part;
  crew.parts = parts;
  crew.working.store(parts - 1, std::memory_order_release);
  ++crew.round;
  RingBelow(crew, 0);
  part(0);
  AwaitHelpers(crew);
}

int WorkerCrewSize() {
  static const int size = SystemProcessorCount();
  return size;
}
