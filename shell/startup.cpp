// startup.cpp — start-up and shutdown in their fixed order around the frame loop.
#include "shell/startup.h"

#include "engine/fx/overlay.h"
#include "engine/music/music.h"
#include "engine/picture_size.h"
#include "engine/timeline/script.h"
#include "engine/window.h"
#include <cstdio>
#include <string>

#include "engine/timeline/timeline.h"
#include "shell/command_line.h"
#include "shell/config_dialog.h"
#include "shell/dev_mode.h"
#include "shell/frame.h"
#include "shell/frame_report.h"
#include "shell/loading_screen.h"
#include "shell/offline.h"
#include "shell/production.h"
#include "shell/screen_size.h"
#include "shell/settings.h"

int RunProduction(const StartupOptions& options) {
  if (options.showDialog) RunConfigDialog();
  // A size the GL driver cannot draw is refused before any window opens.
  std::string sizeError;
  if (!CheckScreenSize(&sizeError)) {
    std::fprintf(stderr, "copper-lantern: %s\n", sizeError.c_str());
    return BadCommandLineExitCode;
  }
  // The pictures decode on the other cores while the window and context are made.
  StartDecodingStartupPictures();
  CreateGLWindow("Copper Lantern", ScreenWidth, ScreenHeight, ColorBits, Fullscreen);
  InitLoadingScreen();
  ShowProgress(0.1);
  LoadProduction();
  // The stream starts here, so the clock already runs while the last steps finish. Without a
  // stream but with an end time the clock runs alone, so the show still reaches its end.
  bool clockRuns = !MusicFile.empty() || MusicEndTime > 0;
  if (!MusicFile.empty()) {
    if (options.offline)
      StartMusicVirtual();
    else
      StartMusic(MusicEnabled);
  } else if (MusicEndTime > 0) {
    StartMusicClock(options.offline != nullptr);
  }
  ShowProgress(1.0);
  FreeLoadingScreen();
  InitRenderPipeline(PictureCaptureSide());
  InitOverlayFX();
  EnableSpectrum();

  void (*pass)() = RunFramePass;
  if (options.dev) {
    DevModeBegin(options.offline != nullptr);
    pass = RunDevFramePass;
  }
  bool played = true;
  if (options.offline) {
    if (options.report) FrameReportStart();
    played = RunOfflineLoop(*options.offline, pass);
  } else {
    if (options.start > 0) {
      // The music goes to the start and the scene covering it sets itself up before the
      // first frame; the slots passed over on the way count as played.
      SeekMusic(options.start);
      DispatchSeek(options.start);
    }
    if (options.report) FrameReportStart();
    RunFrameLoop(pass);
  }
  if (options.report) FrameReportPrint(stdout);
  if (options.dev) DevModeEnd();

  // The process ends after this: the sound device is silenced and left for the exit to close.
  if (clockRuns) StopMusicAtExit();
  DoneRenderPipeline();
  DoneOverlayFX();
  FreeProduction();
  DestroyGLWindow();
  return played ? 0 : 1;
}
