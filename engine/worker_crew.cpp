// worker_crew.cpp — the helpers, a round counter and two condition variables.
#include "engine/worker_crew.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/system.h"

namespace {
struct WorkerCrew {
  std::mutex oneCaller;  // held for a whole call
  std::mutex lock;       // guards everything below
  std::condition_variable wake, finished;
  int helpers = 0;       // started so far; helper k takes part k
  uint64_t round = 0;    // bumped by every call
  int wanted = 0;        // helpers 1 ... wanted take part in this round
  int working = 0;       // of those, the ones not yet finished
  const std::function<void(int)>* part = nullptr;
};

// Never destroyed: the helpers sleep on it until the process ends, so nothing has to stop them
// in a particular order at exit.
WorkerCrew& Crew() {
  static WorkerCrew* crew = new WorkerCrew;
  return *crew;
}

void HelperLoop(WorkerCrew* crew, int k) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(crew->lock);
  for (;;) {
    crew->wake.wait(hold, [&] { return crew->round != seen; });
    seen = crew->round;
    // A helper left out of a round may sleep through it; every one that takes part finishes
    // before the next round starts.
    if (k > crew->wanted) continue;
    const std::function<void(int)>& part = *crew->part;
    hold.unlock();
    part(k);
    hold.lock();
    if (--crew->working == 0) crew->finished.notify_one();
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
  {
    std::lock_guard<std::mutex> hold(crew.lock);
    while (crew.helpers < parts - 1) std::thread(HelperLoop, &crew, ++crew.helpers).detach();
    crew.part = &part;
    crew.wanted = crew.working = parts - 1;
    ++crew.round;
  }
  crew.wake.notify_all();
  part(0);
  std::unique_lock<std::mutex> hold(crew.lock);
  crew.finished.wait(hold, [&] { return crew.working == 0; });
}

int WorkerCrewSize() {
  static const int size = SystemProcessorCount();
  return size;
}
