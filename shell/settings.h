// settings.h — the viewer's choices: written by the defaults, the "Config" dialog or the
// command line before the window opens, read once by CreateGLWindow and StartMusic.
#pragma once
#include <cstdint>

extern int32_t ScreenWidth;   // pixels, default 640
extern int32_t ScreenHeight;  // pixels, default 480
extern int32_t ColorBits;     // 32 or 16, default 32
extern bool Fullscreen;       // default true
extern bool MusicEnabled;     // default true

void SetDefaultSettings();
