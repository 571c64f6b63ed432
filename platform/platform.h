// platform.h — everything the engine asks of the operating system, as one short list.
//
// This folder is the only code that knows SDL2. The engine sees an opaque window, one event at
// a time, a buffer swap, a millisecond tick count and a message box. Headless runs (tests,
// offline recording) are a configuration of these routines: the offscreen video driver and a
// virtual tick count, never a branch elsewhere.
#pragma once
#include <chrono>
#include <cstdint>

struct PlatformWindow;   // the engine window together with its GL surface
struct PlatformContext;  // the GL context

// Starts the video subsystem. False when no video driver can be started.
bool PlatformInitVideo();

// Switches the display to exactly Width x Height at Bits per pixel for full-screen play.
// False when the display offers no such mode; the display is then left as it was. Once a mode
// is switched, the desktop's mode comes back however the process ends through exit() or a
// return from main, as well as by PlatformRestoreDisplayMode.
bool PlatformSetDisplayMode(int width, int height, int bits);
// Puts the desktop's own mode back (harmless when no mode was switched).
void PlatformRestoreDisplayMode();

// How the engine window covers the screen.
enum class PlatformScreen {
  Windowed,     // at (X, Y), outer size (frame and caption included) Width x Height
  Desktop,      // covers the display in the desktop's own mode; Width x Height is ignored
  ModeSwitch,   // covers the display in the mode PlatformSetDisplayMode chose
};
// Creates the visible engine window. Both full-screen forms hide the cursor; the windowed one
// has a close box and cannot be resized. Colour bits 16 ask for 5/6/5, 32 for 8/8/8; depth is
// 16 bits and the buffer is double. Null on failure.
PlatformWindow* PlatformCreateWindow(const char* title, int x, int y, int width, int height,
                                     int bits, PlatformScreen screen);
void PlatformDestroyWindow(PlatformWindow* window);        // accepts null
PlatformContext* PlatformCreateContext(PlatformWindow* window);  // compatibility profile
void PlatformMakeCurrent(PlatformWindow* window, PlatformContext* context);  // null: none
void PlatformDeleteContext(PlatformContext* context);      // accepts null
void PlatformSwap(PlatformWindow* window);
// The window's client area in pixels (what GL draws into).
void PlatformDrawableSize(PlatformWindow* window, int* width, int* height);
// A GL entry point of the current context by name (extensions, GL 3 framebuffers); null when
// the driver has none.
void* PlatformGLProc(const char* name);
// The same, typed: points *Proc at it; false where the driver has none.
template <typename Proc>
bool PlatformLoadGL(Proc* proc, const char* name) {
  *proc = reinterpret_cast<Proc>(PlatformGLProc(name));
  return *proc != nullptr;
}
// True when the current context's GL version is at least major.minor or it names `extension`.
bool PlatformHasGL(int major, int minor, const char* extension);
// Starts the drawing sent so far and watches a fence for it to be done, for at most `longest`,
// giving way to any thread that wants the core; returns without waiting where the driver has
// no fences. For a thread about to read what was drawn, which the driver would otherwise
// put to sleep until it is done.
void PlatformWatchForDrawing(std::chrono::microseconds longest);

// What one pass of the frame loop may take from the event queue.
// Motion stands for the high-rate events nothing reads (mouse motion and wheel, touch and
// controller motion, sensors). Those and a held key's repeats are merged: at most one of them
// waits in the queue, the newest, so neither a moving mouse nor a held key stands between the
// frame loop and the next key.
// Press is the left mouse button going down; a Motion that came from the mouse carries where
// it went and whether the left button was held (a drag).
enum class PlatformEventKind { None, KeyDown, Close, ScreenSave, Other, Motion, Press };
struct PlatformEvent {
  PlatformEventKind kind = PlatformEventKind::None;
  int key = 0;          // for KeyDown: 27 is Escape, other keys keep SDL's key code
  bool repeat = false;  // for KeyDown: the key was already down (the keyboard's auto-repeat)
  int x = 0, y = 0;     // for Press and Motion: window pixels from the top left
  bool held = false;    // for Motion: the left button is down
};
constexpr int PlatformKeyEscape = 27;
constexpr int PlatformKeySpace = 32;
// SDL's codes for keys without a character: the scancode with bit 30 set.
constexpr int PlatformKeyCodeOf(int scancode) { return scancode | (1 << 30); }
constexpr int PlatformKeyRight = PlatformKeyCodeOf(79);
constexpr int PlatformKeyLeft = PlatformKeyCodeOf(80);
constexpr int PlatformKeyHome = PlatformKeyCodeOf(74);
constexpr int PlatformKeyPageUp = PlatformKeyCodeOf(75);
constexpr int PlatformKeyPageDown = PlatformKeyCodeOf(78);
// Takes at most one event without waiting, after merging the waiting high-rate events into
// the newest of them. False when the queue was empty.
bool PlatformTakeEvent(PlatformEvent* event);
// Puts an event on the queue, as the system would (tests, the recorder).
void PlatformPushEvent(const PlatformEvent& event);

// Milliseconds since the video subsystem started, or the virtual clock when one is set.
uint32_t PlatformTicks();
// Milliseconds of real time, never virtual: for measuring and progress reports only.
uint64_t PlatformWallTicks();
// The same real time in microseconds, for frame times.
uint64_t PlatformWallMicros();
// Makes PlatformTicks return Ms from now on (offline rendering follows its own clock).
void PlatformSetVirtualTicks(uint32_t ms);

// True when a desktop display can be reached (X11 or Wayland).
bool PlatformHasDisplay();
// The size of the first display in the desktop's own mode, in pixels. False without a display.
// Starts the video subsystem; PlatformUseOffscreen closes it again to change the driver.
bool PlatformDesktopSize(int* width, int* height);
// What the GL driver can draw, measured on a hidden window of its own that is gone again on
// return: GL_MAX_TEXTURE_SIZE, GL_MAX_VIEWPORT_DIMS and GL_MAX_RENDERBUFFER_SIZE (0 without
// framebuffer objects). False when no GL context can be made.
struct PlatformGLLimits {
  int maxTexture = 0, maxViewportWidth = 0, maxViewportHeight = 0, maxRenderbuffer = 0;
};
bool PlatformProbeGLLimits(PlatformGLLimits* limits);
// Selects the offscreen video driver and the dummy audio driver; call before PlatformInitVideo
// (a video subsystem already started, to measure the display, is closed first).
void PlatformUseOffscreen();
// A modal message box when a display exists, otherwise "Title: Text" on standard error.
void PlatformMessageBox(const char* title, const char* text);
