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
};

// Fills Line and the settings it names. False with a one-line Error on a bad command line.
bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error);
const char* CommandLineUsage();

constexpr int BadCommandLineExitCode = 2;
