// startup.cpp — start-up and shutdown in their fixed order around the frame loop.
#include "shell/startup.h"

#include "engine/fx/overlay.h"
#include "engine/music/music.h"
#include "engine/timeline/script.h"
#include "engine/window.h"
#include "shell/config_dialog.h"
#include "shell/frame.h"
#include "shell/loading_screen.h"
#include "shell/offline.h"
#include "shell/production.h"
#include "shell/settings.h"

namespace {
constexpr int CaptureTextureSize = 1024;
}

int RunProduction(const StartupOptions& options) {
  if (options.showDialog) RunConfigDialog();
  // The pictures decode on the other cores while the window and context are made.
  StartDecodingStartupPictures();
  CreateGLWindow("Copper Lantern", ScreenWidth, ScreenHeight, ColorBits, Fullscreen);
  InitLoadingScreen();
  ShowProgress(0.1);
  LoadProduction();
  // The stream starts here, so the clock already runs while the last steps finish.
  if (!MusicFile.empty()) {
    if (options.offline)
      StartMusicVirtual();
    else
      StartMusic(MusicEnabled);
  }
  ShowProgress(1.0);
  FreeLoadingScreen();
  InitRenderPipeline(CaptureTextureSize);
  InitOverlayFX();
  EnableSpectrum();

  bool played = true;
  if (options.offline)
    played = RunOfflineLoop(*options.offline);
  else
    RunFrameLoop();

  if (!MusicFile.empty()) StopMusic();
  DoneRenderPipeline();
  DoneOverlayFX();
  FreeProduction();
  DestroyGLWindow();
  return played ? 0 : 1;
}
