// dev_hud.h — the coder mode's heads-up display, drawn with Dear ImGui over the finished
// picture just before it is presented.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shell/dev_timeline_bar.h"

struct DevHudInfo {
  int32_t clock = 0;
  std::string scene;                 // empty when nothing renders
  int32_t sceneFirst = -1, sceneLast = -1;
  double fps = 0;
  std::vector<float> frameMs;        // frame times of the last two seconds, oldest first
  std::string renderer;
  const char* overlay = "";          // the overlay path in use
  bool paused = false, looping = false;
  std::vector<std::string> errors;   // "FILE:LINE: message" of each file whose save failed
  std::string notice;                // a passing word ("saved shot-0001234.png"), or empty
  const DevBarInfo* bar = nullptr;   // the timeline bar, when there is a show to draw
  DevBarLayout barLayout;
};

// Makes the display's own ImGui context for a Width x Height frame, its style and font grown by
// DevDisplayScale. False when its GL side cannot be set up; nothing is left then.
bool DevHudCreate(int width, int height);
// Draws Info over whatever the frame holds. Leaves every piece of GL state as it found it.
void DevHudDraw(const DevHudInfo& info, double secondsSinceLast);
// Accepts a display that was never made.
void DevHudFree();
