// startup.h — the life of the production: start-up, frame loop, shutdown.
#pragma once
#include "shell/recorder.h"

struct StartupOptions {
  bool showDialog = true;             // false when the command line already chose the settings
  const RecorderPlan* offline = nullptr;  // set: render on a virtual clock into files
};

// Runs everything from the dialog to the teardown and returns the exit code: 0, or 1 when
// an offline output failed.
int RunProduction(const StartupOptions& options);
