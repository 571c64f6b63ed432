// command_line.h — the options of copper-lantern. The dialog stays the default way to choose;
// any display option skips it.
#pragma once
#include <string>
#include <vector>

struct CommandLine {
  bool showDialog = true;
  bool help = false;
  bool version = false;
  std::string dir;                // working directory with script.dlx and data/
  std::string record;             // offline: OUT.mp4 or a directory of PNG frames
  int fps = 60;                   // offline: frames per second of the virtual clock
  std::vector<int> shots;         // offline: clock values to save as PNG
  std::string out;                // offline: folder for the shots
  int start = 0;                  // clock at which the show begins, milliseconds
  bool dev = false;               // coder mode: pause, seek, loop, heads-up display
  bool report = false;            // per-scene frame statistics at the end
  bool check = false;             // read the script, say its problems and its map, and end
  bool desktopSize = false;       // --size desktop: the largest 4:3 size the display holds
  int supersample = 1;            // offline: frames drawn this many times larger, shrunk
};

// The highest --start: the last millisecond a timeline holds.
constexpr int MaxStartMs = 600000;

// Fills Line and the settings it names (the viewer's settings, the full-screen form of the
// window and the overlay path). False with a one-line Error on a bad command line.
bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error);
const char* CommandLineUsage();

constexpr int BadCommandLineExitCode = 2;
