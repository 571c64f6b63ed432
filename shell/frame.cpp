// frame.cpp — the frame loop.
#include "shell/frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/music/music.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "shell/frame_report.h"

void (*FrameFinishedHook)() = nullptr;

void BeginFrame() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, double(WindowWidth) / double(WindowHeight), 0.1, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void PresentFrame() {
  if (FrameFinishedHook) FrameFinishedHook();
  SwapGLWindow();
}

bool ContinuePlaying(bool running, int32_t musicEndTime, int32_t demoClock) {
  // Widened so an end time near the bottom of the 32-bit range cannot wrap.
  return running && int64_t(musicEndTime) - 100 >= int64_t(demoClock);
}

void RunFramePass() {
  // At most one event per pass, and never a wait for one.
  PlatformEvent event;
  if (PlatformTakeEvent(&event)) WindowProc(event);
  BeginFrame();
  DemoClock = ReadDemoClock();
  ReadSpectrum(Spectrum);
  DispatchFrame();
  PresentFrame();
  DispatchUpdate();
  FrameReportRecord(DemoClock);
}

void RunFrameLoop(void (*pass)()) {
  do {
    pass();
  } while (ContinuePlaying(Running, MusicEndTime, DemoClock));
}
