// offline_shots.h — rendering frames of the production in a test, through the real program.
//
// The program runs headless on its virtual clock in a scratch folder that holds the
// production's data (linked from demo/) and a script of the test's choosing, and saves the
// frames at the requested clock values.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct ShotImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

struct ShotRun {
  std::string script;          // script.dlx text; empty: the production's own script
  std::vector<int> shots;      // clock values to save
  int width = 320, height = 240;
  int fps = 60;
  std::string extraArgs;       // more options for the program
};

struct ShotResult {
  int exitCode = -1;
  std::string stderrText;
  std::map<int, ShotImage> images;  // by clock value
  std::string folder;               // where the run happened (kept for inspection on failure)
};

// True when demo/ holds the production's data, so scene tests can run.
bool DemoDataPresent();
// A run of the production's own script cut down to its music line and the lines of Scenes
// (names such as "Scene2"), so nothing else is drawn. The start of each of those lines is
// shot as well, so a scene's set-up runs however far apart the frames come.
ShotRun ProductionScriptWith(const std::vector<std::string>& scenes);
ShotResult RenderShots(const ShotRun& run);

// A scratch folder with the production's data and Script (empty: the production's own).
std::string MakeShowFolder(const std::string& script);
struct ShowRun {
  int exitCode = -1;  // 124 when the show had not ended after two minutes
  std::string out, err;
};
// Runs the program in Folder with Args on the offscreen driver, live unless Args ask for
// offline rendering.
ShowRun RunShow(const std::string& folder, const std::string& args);
// Reads a PNG file into an image (empty on failure).
ShotImage ReadPng(const std::string& path);
// The largest difference of any channel between two images of the same size, or 256 when
// their sizes differ.
int MaxDifference(const ShotImage& a, const ShotImage& b);
// Share of pixels differing by more than Tolerance in any channel.
double DifferingShare(const ShotImage& a, const ShotImage& b, int tolerance);
// Mean absolute difference over every channel of every pixel (256 when the sizes differ).
double MeanDifference(const ShotImage& a, const ShotImage& b);
// The overlay paths' agreement: a mean difference of at most half a level and 99.9 % of pixels
// within 4 levels of the reference.
::testing::AssertionResult WithinOverlayTolerance(const ShotImage& reference,
                                                  const ShotImage& image);

// Compares Image with the committed reference tests/scenes/reference/NAME.png: passes when
// at most Share of pixels differ by more than Tolerance. With CL_UPDATE_REFERENCES=1 in the
// environment it writes the reference instead.
::testing::AssertionResult MatchesReference(const ShotImage& image, const std::string& name,
                                            int tolerance = 24, double share = 0.02);
