// startup.h — the life of the production: start-up, frame loop, shutdown.
#pragma once

struct StartupOptions {
  bool showDialog = true;  // false when the command line already chose the settings
};

// Runs everything from the dialog to the teardown and returns the exit code (0).
int RunProduction(const StartupOptions& options);
