// worker_crew.h — helper threads that stay between calls, for work split over a few cores.
//
// A thread started for each call waits for the system to move it to an idle core: on the
// two-core virtual machines the production is recorded on, 2 to 3 ms of a 10 ms job, so the
// two halves of a frame's work ran one after the other as often as side by side. The crew's
// helpers are started once, on first use, and sleep between calls.
#pragma once
#include <functional>

// Runs part(0) on the calling thread and part(1) ... part(parts - 1) on the crew's helpers,
// and returns when every part has. One call at a time: a second caller waits for the first.
// The parts must not call RunOnWorkerCrew themselves.
void RunOnWorkerCrew(int parts, const std::function<void(int)>& part);

// The processors the process may run on (its affinity mask and CPU quota), counted on first
// use: how many parts keep every core busy without two threads taking turns on one.
int WorkerCrewSize();
