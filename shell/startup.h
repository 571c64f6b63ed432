// startup.h — the life of the production: start-up, frame loop, shutdown.
#pragma once
#include <cstdint>

#include "shell/recorder.h"

struct StartupOptions {
  bool showDialog = true;             // false when the command line already chose the settings
  const RecorderPlan* offline = nullptr;  // set: render on a virtual clock into files
  int32_t start = 0;                  // the clock the show begins at
  bool dev = false;                   // coder mode
  bool report = false;                // per-scene frame statistics on standard output
};

// Runs everything from the dialog to the teardown and returns the exit code: 0, 1 when an
// offline output failed, or 2 (before any window opens) for a size the GL driver cannot draw.
// The process is meant to end right after: the sound device, silent by then, is left for its
// exit to close.
int RunProduction(const StartupOptions& options);
