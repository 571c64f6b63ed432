// window.cpp — CreateGLWindow and its steps, the window procedure, teardown.
#include "engine/window.h"

#include <GL/gl.h>

#include "engine/fatal_error.h"
#include "engine/picture_size.h"
#include "engine/scaled_frame.h"

// Opens the engine's window in a fixed order: start video, create the window, then create its GL
// context. CreateGLWindow stores the requested size, depth and mode in these globals first,
// because the later steps read them from here and not from parameters. WindowFullscreen and
// WindowChangesMode together select one of three kinds of window, and the same pair decides at
// teardown whether the display mode must be restored. SwapGLWindow then shows each frame by the
// route InitGLContext prepared.
int32_t WindowWidth = 0;
int32_t WindowHeight = 0;
int32_t WindowBits = 0;
bool WindowFullscreen = false;
bool WindowChangesMode = false;
PlatformWindow* WindowHandle = nullptr;
PlatformWindow* DeviceContext = nullptr;
PlatformContext* RenderContext = nullptr;
bool Running = false;

namespace {
constexpr const char* WinModule = "vlmWinAPI";
constexpr int WindowedX = 10, WindowedY = 10;
}  // namespace

bool CreateGLWindow(const char* title, int32_t width, int32_t height, int32_t bits,
                    bool fullscreen) {
  WindowPicture = PictureLayoutFor(width, height, PictureSupersample);
  WindowWidth = WindowPicture.drawnWidth;
  WindowHeight = WindowPicture.drawnHeight;
  WindowBits = bits;
  WindowFullscreen = fullscreen;
  if (!RegisterWindowClass()) FatalError(WinModule, "Could not register vlmWindow!");
  WindowHandle = CreateMainWindow(title);
  if (!WindowHandle) FatalError(WinModule, "Could not create vlmWindow!");
  if (!InitGLContext(WindowHandle)) FatalError(WinModule, "Could not initialise vlmWindow!");
  return true;
}

// There is no window class to register here: starting the video system is the step that can
// fail in its place.
bool RegisterWindowClass() { return PlatformInitVideo(); }

PlatformWindow* CreateMainWindow(const char* title) {
  // The window (or the display's mode) has the outer size; the picture may lie inside it.
  const int32_t width = WindowPicture.outerWidth, height = WindowPicture.outerHeight;
  PlatformWindow* window;
  if (WindowFullscreen && WindowChangesMode) {
    if (!PlatformSetDisplayMode(width, height, WindowBits))
      FatalError(WinModule, "Screen resolution is not supported by your gfx card!");
    window = PlatformCreateWindow(title, 0, 0, width, height, WindowBits,
                                  PlatformScreen::ModeSwitch);
  } else if (WindowFullscreen) {
    window = PlatformCreateWindow(title, 0, 0, width, height, WindowBits,
                                  PlatformScreen::Desktop);
  } else {
    window = PlatformCreateWindow(title, WindowedX, WindowedY, width, height, WindowBits,
                                  PlatformScreen::Windowed);
  }
  if (window) Running = true;  // what window creation's first message does
  return window;
}

bool InitGLContext(PlatformWindow* window) {
  DeviceContext = window;
  RenderContext = PlatformCreateContext(window);
  PlatformMakeCurrent(DeviceContext, RenderContext);
  if (!RenderContext) return false;
  if (!WindowPicture.DrawsTheWholeFrame()) {
    // A picture between bars, or one drawn larger to be shrunk, has a framebuffer of its own
    // size, presented into the window's middle.
    if (!ScaledFrameCreate(WindowWidth, WindowHeight, WindowBits)) return false;
    glViewport(0, 0, WindowWidth, WindowHeight);
    return true;
  }
  if (!WindowFullscreen || WindowChangesMode) return true;
  // The desktop keeps its mode: the production draws at its own size into a framebuffer
  // that each present scales to the display.
  return ScaledFrameCreate(WindowWidth, WindowHeight, WindowBits);
}

void SwapGLWindow() {
  if (ScaledFrameActive())
    ScaledFramePresent(DeviceContext);
  else
    PlatformSwap(DeviceContext);
}

void DestroyGLWindow() {
  // The scaled frame goes first, while the context that its framebuffer belongs to is still
  // current.
  if (ScaledFrameActive()) ScaledFrameFree();
  PlatformMakeCurrent(DeviceContext, nullptr);
  PlatformDeleteContext(RenderContext);
  RenderContext = nullptr;
  DeviceContext = nullptr;
  PlatformDestroyWindow(WindowHandle);
  WindowHandle = nullptr;
  // Same condition as the switch in CreateMainWindow, so a mode that was never changed is not
  // restored.
  if (WindowFullscreen && WindowChangesMode) PlatformRestoreDisplayMode();
}

// Only clears the flag; the window and context stay usable until DestroyGLWindow is called.
void WindowProc(const PlatformEvent& event) {
  switch (event.kind) {
    case PlatformEventKind::KeyDown:
      if (event.key == PlatformKeyEscape) Running = false;
      break;
    case PlatformEventKind::Close:
      Running = false;
      break;
    default:
      break;
  }
}
