// window.h — the engine window, its display mode and its GL context.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// Written by CreateGLWindow and the window procedure; everyone else only reads them.
// The size the scenes draw at, pixels: the size given to CreateGLWindow up to 1024 a side; the
// 4:3 picture inside it above that (WindowPicture in engine/picture_size.h has the rest).
extern int32_t WindowWidth;
extern int32_t WindowHeight;
extern int32_t WindowBits;     // colour depth of the display mode and the GL surface
extern bool WindowFullscreen;
// Full screen by switching the display to the chosen mode rather than by scaling the frame to
// the desktop's; written by the command line before CreateGLWindow.
extern bool WindowChangesMode;
extern PlatformWindow* WindowHandle;
extern PlatformWindow* DeviceContext;  // the surface presented by PresentFrame; the window here
extern PlatformContext* RenderContext;
extern bool Running;  // true from window creation until Escape or the close box

// Opens the window and makes its GL context current. Never fails: every failure is fatal
// under "vlmWinAPI".
bool CreateGLWindow(const char* title, int32_t width, int32_t height, int32_t bits,
                    bool fullscreen);
bool RegisterWindowClass();
PlatformWindow* CreateMainWindow(const char* title);
bool InitGLContext(PlatformWindow* window);
// Shows the finished frame: scaled to the display in full screen on the desktop's mode (the
// frame's framebuffer is bound again afterwards), a plain buffer swap otherwise.
void SwapGLWindow();
// Takes everything down; harmless when nothing or only part of it exists.
void DestroyGLWindow();

// The window procedure: what one event does. Escape and the close box clear Running;
// every other key, the screen saver's request and everything else do nothing.
void WindowProc(const PlatformEvent& event);
