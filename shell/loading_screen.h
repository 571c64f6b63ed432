// loading_screen.h — the loading picture and the progress bar shown while the production loads.
#pragma once

struct TextureObject;

// The loading picture, with its own blue as alpha. Exists from InitLoadingScreen until
// FreeLoadingScreen; null outside that time.
extern TextureObject* LoadingTexture;
extern const char* const LoadingPictureFile;  // "data/loading.hwl"

// Called once, right after the engine window exists and before any other GL work. Sets the GL
// state the first scene inherits (viewport, depth test LEQUAL, smooth shading, perspective hint,
// clear colour and depth) and loads "data/loading.hwl".
void InitLoadingScreen();
// Draws and presents one whole frame: the picture, and a white bar in front of its lower half
// from its left edge to Fraction (0 gives no bar, 1 the full width). Fraction is not clamped.
void ShowProgress(double fraction);
// Called with each fraction ShowProgress shows, when set (tests follow the loading order).
extern void (*ProgressShownHook)(double fraction);
// Releases the loading picture once the final progress frame has been shown.
void FreeLoadingScreen();
