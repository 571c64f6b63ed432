// platform.h — everything the engine asks of the operating system, as one short list.
//
// This folder is the only code that knows SDL2. The engine sees an opaque window, one event at
// a time, a buffer swap, a millisecond tick count and a message box. Headless runs (tests,
// offline recording) are a configuration of these routines: the offscreen video driver and a
// virtual tick count, never a branch elsewhere.
#pragma once
#include <cstdint>

struct PlatformWindow;   // the engine window together with its GL surface
struct PlatformContext;  // the GL context

// Starts the video subsystem. False when no video driver can be started.
bool PlatformInitVideo();

// Switches the display to exactly Width x Height at Bits per pixel for full-screen play.
// False when the display offers no such mode; the display is then left as it was.
bool PlatformSetDisplayMode(int width, int height, int bits);
// Puts the desktop's own mode back (harmless when no mode was switched).
void PlatformRestoreDisplayMode();

// Creates the visible engine window. Full screen covers the display at (0, 0) and hides the
// cursor; windowed sits at (X, Y) with its outer size (frame and caption included) equal to
// Width x Height, has a close box and cannot be resized. Colour bits 16 ask for 5/6/5, 32 for
// 8/8/8; depth is 16 bits and the buffer is double. Null on failure.
PlatformWindow* PlatformCreateWindow(const char* title, int x, int y, int width, int height,
                                     int bits, bool fullscreen);
void PlatformDestroyWindow(PlatformWindow* window);        // accepts null
PlatformContext* PlatformCreateContext(PlatformWindow* window);  // compatibility profile
void PlatformMakeCurrent(PlatformWindow* window, PlatformContext* context);  // null: none
void PlatformDeleteContext(PlatformContext* context);      // accepts null
void PlatformSwap(PlatformWindow* window);
// The window's client area in pixels (what GL draws into).
void PlatformDrawableSize(PlatformWindow* window, int* width, int* height);

// What one pass of the frame loop may take from the event queue.
enum class PlatformEventKind { None, KeyDown, Close, ScreenSave, Other };
struct PlatformEvent {
  PlatformEventKind kind = PlatformEventKind::None;
  int key = 0;  // for KeyDown: 27 is Escape, other keys keep SDL's key code
};
constexpr int PlatformKeyEscape = 27;
// Takes at most one event without waiting. False when the queue was empty.
bool PlatformTakeEvent(PlatformEvent* event);
// Puts an event on the queue, as the system would (tests, the recorder).
void PlatformPushEvent(const PlatformEvent& event);

// Milliseconds since the video subsystem started, or the virtual clock when one is set.
uint32_t PlatformTicks();
// Milliseconds of real time, never virtual: for measuring and progress reports only.
uint64_t PlatformWallTicks();
// Makes PlatformTicks return Ms from now on (offline rendering follows its own clock).
void PlatformSetVirtualTicks(uint32_t ms);

// True when a desktop display can be reached (X11 or Wayland).
bool PlatformHasDisplay();
// Selects the offscreen video driver and the dummy audio driver; call before PlatformInitVideo.
void PlatformUseOffscreen();
// A modal message box when a display exists, otherwise "Title: Text" on standard error.
void PlatformMessageBox(const char* title, const char* text);
