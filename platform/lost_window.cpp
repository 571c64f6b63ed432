// lost_window.cpp — X errors on a window destroyed from outside become a close.
#include "platform/lost_window.h"

#ifdef _WIN32
// A Windows window is only destroyed by its own thread: nothing to watch for.
void WatchForLoss(SDL_Window*) {}
bool WindowLost() { return false; }
bool CheckWindowStands() { return true; }
void FixSizeWhileWindowStands() {}
SDL_GLContext CreateContextEvenIfLost(SDL_Window* window) { return SDL_GL_CreateContext(window); }
void NoteContext(SDL_Window*, SDL_GLContext) {}
void StopWatchingForLoss() {}
#else
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {
// The X id of the window that matters (its GL drawable shares it), and of the ones before it:
// destroying an earlier window that is already gone fails too, and that error is ours.
std::vector<unsigned long> watched;
std::atomic<bool> lost{false};
XErrorHandler previousHandler = nullptr;
Display* watchedDisplay = nullptr;  // SDL's connection
bool contextMoved = false;
SDL_Window* standIn = nullptr;
// The window and context last made current through NoteContext: SDL forgets a make-current
// that failed on a window already gone, and that context still has to move.
SDL_Window* contextWindow = nullptr;
SDL_GLContext noted = nullptr;

// A hidden window made with the GL attributes the lost window was made with, so a context
// made for the one fits the other.
SDL_Window* MakeStandIn(SDL_Window* like) {
  int width = 0, height = 0;
  if (like) SDL_GetWindowSize(like, &width, &height);
  if (standIn) SDL_DestroyWindow(standIn);
  standIn = SDL_CreateWindow("", 0, 0, width > 0 ? width : 1, height > 0 ? height : 1,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  return standIn;
}

int OnXError(Display* display, XErrorEvent* error) {
  bool ours = std::find(watched.begin(), watched.end(), error->resourceid) != watched.end();
  // BadWindow and BadDrawable from the core protocol; the extensions the GL driver draws
  // through (GLX, MIT-SHM's ShmPutImage) report a dead drawable on their own requests, whose
  // major opcodes are 128 and up, sometimes with codes of their own.
  bool gone = error->error_code == BadWindow || error->error_code == BadDrawable ||
              error->request_code >= 128;
  if (ours && gone) {
    lost = true;
    return 0;
  }
  return previousHandler ? previousHandler(display, error) : 0;
}

// A window manager's kill (XKillClient, `xkill`) closes the whole connection to the X server.
// Xlib then calls this and ends the process with exit 1 when it returns, so it must not return:
// with no connection there is nothing left to tear down that the system does not free with the
// process, and the run ends as through its close box.
int OnXConnectionLost(Display*) {
  std::fflush(nullptr);
  _exit(0);
}

bool XWindowOf(SDL_Window* window, unsigned long* id, Display** display) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *id = info.info.x11.window;
  *display = info.info.x11.display;
  return true;
}
}  // namespace

void WatchForLoss(SDL_Window* window) {
  unsigned long id = 0;
  Display* display = nullptr;
  if (!window || !XWindowOf(window, &id, &display)) return;
  // SDL puts its own handler in at every start of the video subsystem and takes it out at
  // the end: ours goes in front of whatever is there now.
  XErrorHandler current = XSetErrorHandler(OnXError);
  if (current != OnXError) previousHandler = current;
  XSetIOErrorHandler(OnXConnectionLost);
  watched.push_back(id);
  watchedDisplay = display;
  lost = false;
  contextMoved = false;
}

bool WindowLost() { return lost; }

bool CheckWindowStands() {
  if (!watchedDisplay || watched.empty()) return true;
  if (!lost) {
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    // A failure comes back through OnXError, which notes the loss.
    XGetGeometry(watchedDisplay, watched.back(), &root, &x, &y, &width, &height, &border,
                 &depth);
  }
  SDL_GLContext context = SDL_GL_GetCurrentContext() ? SDL_GL_GetCurrentContext() : noted;
  if (lost && !contextMoved && context) {
    contextMoved = true;
    SDL_Window* window = SDL_GL_GetCurrentWindow() ? SDL_GL_GetCurrentWindow() : contextWindow;
    if (MakeStandIn(window)) SDL_GL_MakeCurrent(standIn, context);
  }
  return !lost;
}

SDL_GLContext CreateContextEvenIfLost(SDL_Window* window) {
  SDL_GLContext context = SDL_GL_CreateContext(window);
  // Destroyed before its context was made: the context is made for a stand-in instead, and
  // the run ends at its first look at the events as through the close box.
  if (!context && watchedDisplay && !CheckWindowStands() && MakeStandIn(window))
    context = SDL_GL_CreateContext(standIn);
  return context;
}

void NoteContext(SDL_Window* window, SDL_GLContext context) {
  contextWindow = window;
  noted = context;
}

void FixSizeWhileWindowStands() {
  // CheckWindowStands first: it moves a context whose make-current failed, too.
  if (!watchedDisplay || !CheckWindowStands() || !SDL_GL_GetCurrentContext()) return;
  uint8_t pixel[64];  // room to spare whatever the pack alignment
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

void StopWatchingForLoss() {
  if (standIn) SDL_DestroyWindow(standIn);
  standIn = nullptr;
  watchedDisplay = nullptr;
  contextWindow = nullptr;
  noted = nullptr;
}
#endif
