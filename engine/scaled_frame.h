// scaled_frame.h — full screen without a mode change: the production draws at its chosen size
// into a framebuffer object, and each present scales that picture to the display with its
// aspect kept, black bars filling the rest.
//
// The framebuffer stays bound for the whole frame, so everything that reads the frame back
// (the capture's glCopyTexImage2D, glReadPixels) reads the chosen-size picture; only the
// present switches to the window's own framebuffer, and binds the frame's again after it.
#pragma once

struct PlatformWindow;

// Where a Width x Height picture lands on a DisplayWidth x DisplayHeight screen: as large as
// fits with the aspect kept, centred. GL's corner convention: (x, y) is the lower left.
struct ScaledRect {
  int x = 0, y = 0, width = 0, height = 0;
};
ScaledRect ScaledFrameRect(int width, int height, int displayWidth, int displayHeight);

// Makes the framebuffer with the current window's channels (8 bits each, alpha only when the
// window has it; 5/6/5 for 16 colour bits) and depth precision, and binds it. False when the driver offers no
// framebuffer objects or the framebuffer is incomplete; nothing is left behind then.
bool ScaledFrameCreate(int width, int height, int bits);
// True between a successful create and the free.
bool ScaledFrameActive();
// Scales the frame into the window's back buffer (at its size at this moment) with black
// bars, swaps, and binds the frame again. Leaves every other piece of GL state as it found it.
void ScaledFramePresent(PlatformWindow* window);
// The present's first half: the frame scaled into the window's back buffer with its bars,
// which is left bound for reading and drawing (offline rendering reads the whole frame there).
void ScaledFrameToWindow(PlatformWindow* window);
// Says the window's back buffer holds the finished frame already (offline rendering put it
// there itself), so the next present only swaps. ScaledFrameToWindow says it too.
void ScaledFrameMarkInWindow();
// Binds the frame again for reading and drawing; or the window's own buffer.
void ScaledFrameBind();
void ScaledFrameBindWindow();
// Accepts a frame that was never made.
void ScaledFrameFree();
