// screen_size.h — the sizes the viewer may choose beyond the dialog's three: the display's own
// (its largest 4:3 picture) and anything up to what the GL driver takes.
#pragma once
#include <cstdint>
#include <string>

// The largest 4:3 size the display holds (1440 x 1080 on a 1920 x 1080 panel); 0 x 0 until
// MeasureDesktop finds a display. Written by MeasureDesktop; the dialog and the command line
// read it.
extern int32_t DesktopWidth;
extern int32_t DesktopHeight;

// Measures the display. False with a message when there is none to measure.
bool MeasureDesktop(std::string* error);
// Asks the GL driver whether it can draw ScreenWidth x ScreenHeight at the supersampling
// chosen; sizes up to 1024 a side, drawn as always, need no asking. False with a message naming
// the limit.
bool CheckScreenSize(std::string* error);
