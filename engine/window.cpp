// window.cpp — CreateGLWindow and its steps, the window procedure, teardown.
#include "engine/window.h"

#include "engine/fatal_error.h"

int32_t WindowWidth = 0;
int32_t WindowHeight = 0;
int32_t WindowBits = 0;
bool WindowFullscreen = false;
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
  WindowWidth = width;
  WindowHeight = height;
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
  PlatformWindow* window;
  if (WindowFullscreen) {
    if (!PlatformSetDisplayMode(WindowWidth, WindowHeight, WindowBits))
      FatalError(WinModule, "Screen resolution is not supported by your gfx card!");
    window = PlatformCreateWindow(title, 0, 0, WindowWidth, WindowHeight, WindowBits, true);
  } else {
    window = PlatformCreateWindow(title, WindowedX, WindowedY, WindowWidth, WindowHeight,
                                  WindowBits, false);
  }
  if (window) Running = true;  // what window creation's first message does
  return window;
}

bool InitGLContext(PlatformWindow* window) {
  DeviceContext = window;
  RenderContext = PlatformCreateContext(window);
  PlatformMakeCurrent(DeviceContext, RenderContext);
  return RenderContext != nullptr;
}

void DestroyGLWindow() {
  PlatformMakeCurrent(DeviceContext, nullptr);
  PlatformDeleteContext(RenderContext);
  RenderContext = nullptr;
  DeviceContext = nullptr;
  PlatformDestroyWindow(WindowHandle);
  WindowHandle = nullptr;
  if (WindowFullscreen) PlatformRestoreDisplayMode();
}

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
