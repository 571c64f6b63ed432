// main.cpp — the entry routine: command line, working directory, the top-level handler.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/fatal_error.h"
#include "engine/io_error.h"
#include "engine/picture_size.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "shell/command_line.h"
#include "shell/data_folder.h"
#include "shell/script_check_run.h"
#include "shell/screen_size.h"
#include "shell/settings.h"
#include "shell/startup.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  // The software GL driver allocates and frees large blocks every frame.
  SystemTuneAllocator();
  SetDefaultSettings();
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(argc, argv, &line, &error)) {
    std::fprintf(stderr, "copper-lantern: %s (try --help)\n", error.c_str());
    return BadCommandLineExitCode;
  }
  if (line.help) {
    std::fputs(CommandLineUsage(), stdout);
    return 0;
  }
  if (line.version) {
    std::puts("copper-lantern " CL_VERSION);
    return 0;
  }
  // The display is measured before offline rendering turns to the offscreen driver.
  if (line.desktopSize) {
    if (!MeasureDesktop(&error)) {
      std::fprintf(stderr, "copper-lantern: %s\n", error.c_str());
      return BadCommandLineExitCode;
    }
    ScreenWidth = DesktopWidth;
    ScreenHeight = DesktopHeight;
  }
  PictureSupersample = line.supersample;
  // Output paths name places relative to where the user stands, not to the demo folder.
  RecorderPlan plan;
  bool offline = !line.record.empty() || !line.shots.empty();
  if (offline) {
    plan.record = line.record.empty() ? "" : fs::absolute(line.record).string();
    plan.out = line.out.empty() ? "" : fs::absolute(line.out).string();
    plan.shots = line.shots;
    plan.fps = line.fps;
    plan.start = line.start;
    // Offline rendering never opens a display, a dialog or a sound device.
    PlatformUseOffscreen();
    Fullscreen = false;
  }
  // The data is read from its folder, which becomes the working directory; error.txt stays
  // with the user when the data lies elsewhere.
  std::error_code noStart;
  const std::string start = fs::current_path(noStart).string();
  DataPlaces places = FindDataPlaces(line.dir, start, InstalledDataFolder(SystemProgramPath()),
                                     SystemStateFolder());
  if (!places.errorFolder.empty()) SetErrorFileFolders(places.errorFolder, places.errorFallback);
  UserFolder = places.errorFolder;
  if (places.data != start && !SystemChangeDirectory(places.data)) {
    std::fprintf(stderr, "copper-lantern: cannot enter %s: %s\n", places.data.c_str(),
                 std::strerror(errno));
    return BadCommandLineExitCode;
  }

  if (line.check) return RunScriptCheck(stdout);

  // A data file that cannot be read ends the program here, whatever was running.
  try {
    StartupOptions options;
    options.showDialog = line.showDialog;
    options.offline = offline ? &plan : nullptr;
    options.start = line.start;
    options.dev = line.dev;
    options.report = line.report;
    return RunProduction(options);
  } catch (const IoError& failure) {
    // The window goes first, so a switched display mode is back before the report shows.
    DestroyGLWindow();
    ReportIoError(failure);
    return IoErrorExitCode;
  }
}
