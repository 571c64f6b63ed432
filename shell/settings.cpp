/*
 * Holds the global display and music settings, with a function that restores their starting
 * values.
 */
#include "shell/settings.h"

int32_t ScreenWidth = 640;
int32_t ScreenHeight = 480;
int32_t ColorBits = 32;
bool Fullscreen = true;
bool MusicEnabled = true;

void SetDefaultSettings() {
  ScreenWidth = 640;
  ScreenHeight = 480;
  ColorBits = 32;
  Fullscreen = true;
  MusicEnabled = true;
}
