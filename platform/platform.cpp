// platform.cpp — the SDL2 side of the platform routines.
#include "platform/platform.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/lost_window.h"
#include "platform/system.h"

namespace {
bool virtualTicksOn = false;   // set once by offline rendering; read by PlatformTicks
uint32_t virtualTicks = 0;
bool displayModeSwitched = false;
// Set by PlatformUseOffscreen on a system without an offscreen video driver (Windows), or when
// asked for: the engine window is made hidden and borderless instead, so its client area is
// the chosen size.
bool hiddenWindows = false;
// Set when PlatformDesktopSize started the video subsystem; PlatformUseOffscreen closes it then.
bool videoStartedToMeasure = false;

static_assert(SDLK_ESCAPE == PlatformKeyEscape, "Escape keeps its key code 27");
static_assert(SDLK_SPACE == PlatformKeySpace && SDLK_LEFT == PlatformKeyLeft &&
                  SDLK_RIGHT == PlatformKeyRight && SDLK_HOME == PlatformKeyHome &&
                  SDLK_PAGEUP == PlatformKeyPageUp && SDLK_PAGEDOWN == PlatformKeyPageDown,
              "the coder mode's keys are SDL's key codes");

SDL_Window* Sdl(PlatformWindow* window) { return reinterpret_cast<SDL_Window*>(window); }

// Without a window on screen the swap shows nothing and returns at once, so a software
// rasteriser would queue frames (and their memory) without bound, and one frame's cost would
// show up in a later one. A fence at every swap keeps one frame in flight: the rasteriser's
// threads finish this frame's last drawing while the next frame's geometry is sent, which on
// 15 cores is 0.4 of the 4 ms a blurred frame takes. Where the driver has no fences, each
// frame is finished at its swap. PlatformWatchForDrawing uses the same calls.
struct FrameFence {
  SDL_GLContext context = nullptr;  // the context the calls were looked up for
  PFNGLFENCESYNCPROC fenceSync = nullptr;
  PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
  PFNGLDELETESYNCPROC deleteSync = nullptr;
  GLsync previous = nullptr;  // set at the last swap in `context`
} frameFence;

// The fence calls of the current context, looked up again when it changes: a fence of another
// context means nothing here (and that context may be gone).
FrameFence& CurrentFences() {
  FrameFence& f = frameFence;
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  if (context == f.context) return f;
  f = FrameFence{};
  f.context = context;
  const bool fences = context && PlatformHasGL(3, 2, "GL_ARB_sync") &&
                      PlatformLoadGL(&f.fenceSync, "glFenceSync") &&
                      PlatformLoadGL(&f.clientWaitSync, "glClientWaitSync") &&
                      PlatformLoadGL(&f.deleteSync, "glDeleteSync");
  if (!fences) f.fenceSync = nullptr;
  return f;
}

void FinishEarlierFrame() {
  FrameFence& f = CurrentFences();
  GLsync now = f.fenceSync ? f.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
  if (!now) {
    glFinish();
    return;
  }
  glFlush();  // this frame's drawing starts now, not when the next frame's first read needs it
  if (f.previous) {
    f.clientWaitSync(f.previous, GL_SYNC_FLUSH_COMMANDS_BIT, ~GLuint64(0));
    f.deleteSync(f.previous);
  }
  f.previous = now;
}

// Closing the video subsystem destroys every window, and SDL puts the desktop's mode back as
// a full-screen window goes.
void RestoreModeAtExit() {
  if (displayModeSwitched) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  displayModeSwitched = false;
}

// Events that come many times a second: what nothing in the program reads, and a held key's
// repeats, which a slow frame rate would otherwise leave piling up after the key is let go.
bool IsHighRate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      return e.key.repeat != 0;
    case SDL_MOUSEMOTION: case SDL_MOUSEWHEEL: case SDL_FINGERMOTION: case SDL_MULTIGESTURE:
    case SDL_JOYAXISMOTION: case SDL_JOYBALLMOTION: case SDL_JOYHATMOTION:
    case SDL_CONTROLLERAXISMOTION: case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERSENSORUPDATE: case SDL_SENSORUPDATE:
      return true;
    default:
      return false;
  }
}

// Takes every waiting high-rate event off the queue and puts the newest back at its end, so
// at most one of them waits. Their place among the other events does not matter: nothing
// reads them.
void MergeHighRateEvents() {
  SDL_PumpEvents();
  constexpr int Batch = 64;
  SDL_Event events[Batch];
  static std::vector<SDL_Event> kept;  // kept between frames so a frame allocates nothing
  kept.clear();
  SDL_Event newest = {};
  int merged = 0;
  for (;;) {
    int n = SDL_PeepEvents(events, Batch, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) {
      if (IsHighRate(events[i])) {
        newest = events[i];
        ++merged;
      } else {
        kept.push_back(events[i]);
      }
    }
  }
  if (merged > 0) kept.push_back(newest);
  if (!kept.empty()) SDL_PeepEvents(kept.data(), int(kept.size()), SDL_ADDEVENT, 0, 0);
}
}  // namespace

bool PlatformInitVideo() {
  // The software rasteriser counts the processors of the affinity mask but not a container's
  // CPU quota: told the count, it starts no more threads than it may keep busy. Before any GL
  // is loaded, and never over the user's own choice.
  if (!std::getenv("LP_NUM_THREADS"))
    SystemSetEnvironment("LP_NUM_THREADS", std::to_string(SystemProcessorCount()).c_str());
  // SDL takes its offscreen driver, silently, when it cannot reach the display it was told
  // of: a live run would then play to no window. A display named in DISPLAY is asked again a
  // few times (a loaded machine's X server has been seen to turn one attempt away), then the
  // run goes on offscreen with a word on standard error.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  const bool mayFallBack = (asked && *asked) || !display || !*display;
  for (int attempt = 1;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (mayFallBack || !driver || std::string_view(driver) != "offscreen") return true;
    if (attempt == 5) {
      std::fprintf(stderr, "copper-lantern: the display %s cannot be reached; drawing offscreen\n",
                   display);
      return true;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Delay(200);
  }
}

bool PlatformSetDisplayMode(int width, int height, int bits) {
  (void)bits;  // today's displays list their modes at one depth; the size decides
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height) {
      displayModeSwitched = true;
      // A mode left switched outlives the process on X11, so every way out that runs the
      // exit handlers (a fatal error, the data-file error, a plain return) takes it back.
      static bool handlerSet = false;
      if (!handlerSet) handlerSet = std::atexit(RestoreModeAtExit) == 0;
      return true;
    }
  }
  return false;
}

void PlatformRestoreDisplayMode() {
  // SDL restores the desktop mode itself when a full-screen window goes away.
  displayModeSwitched = false;
}

PlatformWindow* PlatformCreateWindow(const char* title, int x, int y, int width, int height,
                                     int bits, PlatformScreen screen) {
  int red = bits == 16 ? 5 : 8, green = bits == 16 ? 6 : 8, blue = bits == 16 ? 5 : 8;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  Uint32 flags = SDL_WINDOW_OPENGL |
                 (hiddenWindows ? SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS : SDL_WINDOW_SHOWN);
  SDL_Rect bounds;
  if (screen == PlatformScreen::Desktop && SDL_GetDisplayBounds(0, &bounds) == 0) {
    // Made at the display's size from the start: without a window manager to apply the
    // full-screen state, the window would otherwise keep the chosen size.
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    x = bounds.x;
    y = bounds.y;
    width = bounds.w;
    height = bounds.h;
  }
  SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags);
  if (!window) return nullptr;
  WatchForLoss(window);
  if (screen == PlatformScreen::ModeSwitch) {
    // The mode is set on the window first, so going full screen switches to exactly it.
    SDL_DisplayMode mode = {};
    mode.w = width;
    mode.h = height;
    SDL_SetWindowDisplayMode(window, &mode);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
  }
  if (screen == PlatformScreen::Windowed) {
    // The outer size is the chosen size, so the drawable area is smaller by the frame.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
        width > left + right && height > top + bottom) {
      SDL_SetWindowSize(window, width - left - right, height - top - bottom);
      SDL_SetWindowPosition(window, x + left, y + top);
    }
  } else {
    SDL_ShowCursor(SDL_DISABLE);
  }
  SDL_DisableScreenSaver();
  return reinterpret_cast<PlatformWindow*>(window);
}

void PlatformDestroyWindow(PlatformWindow* window) {
  if (!window) return;
  SDL_DestroyWindow(Sdl(window));
  StopWatchingForLoss();
  SDL_ShowCursor(SDL_ENABLE);
  SDL_EnableScreenSaver();
}

PlatformContext* PlatformCreateContext(PlatformWindow* window) {
  if (!window) return nullptr;
  return reinterpret_cast<PlatformContext*>(CreateContextEvenIfLost(Sdl(window)));
}

void PlatformMakeCurrent(PlatformWindow* window, PlatformContext* context) {
  if (!window) return;
  SDL_GL_MakeCurrent(Sdl(window), reinterpret_cast<SDL_GLContext>(context));
  NoteContext(Sdl(window), reinterpret_cast<SDL_GLContext>(context));
  if (context) FixSizeWhileWindowStands();
}

void PlatformDeleteContext(PlatformContext* context) {
  if (!context) return;
  SDL_GLContext gl = reinterpret_cast<SDL_GLContext>(context);
  if (frameFence.context == gl) {
    if (frameFence.previous && SDL_GL_GetCurrentContext() == gl)
      frameFence.deleteSync(frameFence.previous);
    frameFence = FrameFence{};
  }
  SDL_GL_DeleteContext(gl);
}

void PlatformSwap(PlatformWindow* window) {
  if (!window || WindowLost()) return;  // nothing to show the frame in
  SDL_GL_SwapWindow(Sdl(window));
  // The window's size is taken now, while it is known to stand (see lost_window.h).
  FixSizeWhileWindowStands();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (hiddenWindows || (driver && std::string_view(driver) == "offscreen")) FinishEarlierFrame();
}

void PlatformDrawableSize(PlatformWindow* window, int* width, int* height) {
  *width = *height = 0;
  if (window) SDL_GL_GetDrawableSize(Sdl(window), width, height);
}

void* PlatformGLProc(const char* name) { return SDL_GL_GetProcAddress(name); }

void PlatformWatchForDrawing(std::chrono::microseconds longest) {
  FrameFence& f = CurrentFences();
  GLsync done = f.fenceSync ? f.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
  if (!done) return;
  glFlush();
  const auto until = std::chrono::steady_clock::now() + longest;
  while (f.clientWaitSync(done, 0, 0) == GL_TIMEOUT_EXPIRED &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  f.deleteSync(done);
}

bool PlatformHasGL(int wantMajor, int wantMinor, const char* extension) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  const bool recent = version && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
                      (major > wantMajor || (major == wantMajor && minor >= wantMinor));
  // SDL matches whole names in the list, where a search for the text would take a longer name
  // that begins with it.
  return recent || SDL_GL_ExtensionSupported(extension);
}

bool PlatformTakeEvent(PlatformEvent* event) {
  // A stop signal and a window destroyed from outside end the run as the close box does, so
  // the same way out puts the display mode back and leaves nothing behind.
  if (SystemStopSignal() != 0 || !CheckWindowStands()) {
    *event = PlatformEvent{};
    event->kind = PlatformEventKind::Close;
    return true;
  }
  MergeHighRateEvents();
  SDL_Event e;
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return false;
  *event = PlatformEvent{};
  switch (e.type) {
    case SDL_KEYDOWN:
      event->kind = PlatformEventKind::KeyDown;
      event->key = int(e.key.keysym.sym);
      event->repeat = e.key.repeat != 0;
      break;
    case SDL_QUIT:
      event->kind = PlatformEventKind::Close;
      break;
    case SDL_WINDOWEVENT:
      event->kind = e.window.event == SDL_WINDOWEVENT_CLOSE ? PlatformEventKind::Close
                                                             : PlatformEventKind::Other;
      break;
    case SDL_MOUSEBUTTONDOWN:
      event->kind = e.button.button == SDL_BUTTON_LEFT ? PlatformEventKind::Press
                                                       : PlatformEventKind::Other;
      event->x = e.button.x;
      event->y = e.button.y;
      break;
    case SDL_MOUSEMOTION:
      event->kind = PlatformEventKind::Motion;
      event->x = e.motion.x;
      event->y = e.motion.y;
      event->held = (e.motion.state & SDL_BUTTON_LMASK) != 0;
      break;
    default:
      event->kind = IsHighRate(e) ? PlatformEventKind::Motion : PlatformEventKind::Other;
      break;
  }
  return true;
}

void PlatformPushEvent(const PlatformEvent& event) {
  SDL_Event e = {};
  switch (event.kind) {
    case PlatformEventKind::KeyDown:
      e.type = SDL_KEYDOWN;
      e.key.state = SDL_PRESSED;
      e.key.keysym.sym = SDL_Keycode(event.key);
      e.key.repeat = event.repeat ? 1 : 0;
      break;
    case PlatformEventKind::Close:
      e.type = SDL_QUIT;
      break;
    case PlatformEventKind::Motion:
      e.type = SDL_MOUSEMOTION;
      e.motion.xrel = 1;
      e.motion.x = event.x;
      e.motion.y = event.y;
      e.motion.state = event.held ? SDL_BUTTON_LMASK : 0;
      break;
    case PlatformEventKind::Press:
      e.type = SDL_MOUSEBUTTONDOWN;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = SDL_PRESSED;
      e.button.x = event.x;
      e.button.y = event.y;
      break;
    default:
      e.type = SDL_USEREVENT;
      break;
  }
  SDL_PushEvent(&e);
}

uint32_t PlatformTicks() { return virtualTicksOn ? virtualTicks : SDL_GetTicks(); }

uint64_t PlatformWallTicks() { return SDL_GetTicks64(); }

uint64_t PlatformWallMicros() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  uint64_t count = SDL_GetPerformanceCounter();
  return count / frequency * 1000000 + count % frequency * 1000000 / frequency;
}

void PlatformSetVirtualTicks(uint32_t ms) {
  virtualTicksOn = true;
  virtualTicks = ms;
}

bool PlatformHasDisplay() {
  if (hiddenWindows) return false;
#ifdef _WIN32
  return true;  // a Windows session always has its desktop
#else
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::string_view(driver) == "offscreen") return false;
  return (x && *x) || (wayland && *wayland);
#endif
}

bool PlatformDesktopSize(int* width, int* height) {
  *width = *height = 0;
  if (!PlatformHasDisplay()) return false;
  // The video subsystem stays up for the window that follows: closing the display connection
  // and opening it again at once has been seen to fail on a busy X server.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (!PlatformInitVideo()) return false;
    videoStartedToMeasure = true;
  }
  SDL_DisplayMode mode = {};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

bool PlatformProbeGLLimits(PlatformGLLimits* limits) {
  *limits = PlatformGLLimits{};
  if (!PlatformInitVideo()) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_Window* window =
      SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return false;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    SDL_DestroyWindow(window);
    return false;
  }
  constexpr GLenum MaxRenderbufferSize = 0x84E8;  // GL 3.0 / ARB_framebuffer_object
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits->maxTexture);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  limits->maxViewportWidth = viewport[0];
  limits->maxViewportHeight = viewport[1];
  if (SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") ||
      SDL_GL_ExtensionSupported("GL_EXT_framebuffer_object"))
    glGetIntegerv(MaxRenderbufferSize, &limits->maxRenderbuffer);
  while (glGetError() != GL_NO_ERROR) {
  }
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  return true;
}

void PlatformUseOffscreen() {
  // A display measured before keeps its driver until the subsystem closes.
  if (videoStartedToMeasure) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  videoStartedToMeasure = false;
#ifdef _WIN32
  hiddenWindows = true;  // SDL has no offscreen driver on Windows
#else
  // CL_OFFLINE_WINDOW=1 draws into a hidden window on the display instead, as on Windows: Mesa
  // rasterises some textured line-mode frames differently into a window than into the
  // offscreen driver's surface, so the Windows check compares with this.
  const char* window = std::getenv("CL_OFFLINE_WINDOW");
  if (window && std::string_view(window) == "1" && PlatformHasDisplay())
    hiddenWindows = true;
  else
    SystemSetEnvironment("SDL_VIDEODRIVER", "offscreen");
#endif
  SystemSetEnvironment("SDL_AUDIODRIVER", "dummy");
}

namespace {
struct BoxText {
  const char* title;
  const char* text;
};

int ShowBox(void* data) {
  const BoxText* box = static_cast<const BoxText*>(data);
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, box->title, box->text, nullptr) == 0 ? 0
                                                                                           : 1;
}
}  // namespace

void PlatformMessageBox(const char* title, const char* text) {
  // The box waits for a person, so it is shown from a child: a stop signal ends it, and it
  // cannot outlive the program. A box nobody answered still leaves its text on the terminal.
  BoxText box = {title, text};
  if (PlatformHasDisplay() && SystemRunInChild(ShowBox, &box) == 0) return;
  std::fprintf(stderr, "%s: %s\n", title, text);
}
