// command_line.cpp — getopt_long over the options of the production.
#include "shell/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "engine/fx/overlay_path.h"
#include "engine/picture_size.h"
#include "engine/window.h"
#include "shell/settings.h"

namespace {
// Below 64 nothing is legible. Above 1024 a side the picture is drawn larger (see
// engine/picture_size.h), up to what the GL driver takes, which start-up checks; the bound here
// only keeps the arithmetic sane.
constexpr int MinSide = 64, MaxSide = 65536;

// Accepts a whole decimal number that fits an int, and leaves value alone otherwise. The empty
// text needs its own test, since strtol would stop at its end and pass it off as 0. strtol skips
// leading blanks and takes a sign, so " 12" and "+12" both give 12.
bool ParseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but never clears it, so a value left by an earlier call would
  // look like a failure here.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // Three refusals: a number beyond long (errno), anything after the digits ("12ab" stops at the
  // a), and a number that fits long but not int, which can occur where long has 64 bits.
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = int(v);
  return true;
}

// Splits at the first x, so "800x600" gives 800 and 600, while "800x600x2" fails on the rest
// "600x2". Only a lower-case x separates. When the second half fails, width may already be
// written; the range of the sides is left to the caller.
bool ParseSize(const std::string& text, int* width, int* height) {
  size_t x = text.find('x');
  return x != std::string::npos && ParseInt(text.substr(0, x), width) &&
         ParseInt(text.substr(x + 1), height);
}

// Appends to the list, so values keep their order and duplicates, and a second --shots adds to the
// first. An empty item between commas fails in ParseInt; a single comma at the end does not,
// because getline yields no item after it. On failure the values before the bad one stay in the
// list.
bool ParseShots(const std::string& text, std::vector<int>* shots) {
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    int t;
    if (!ParseInt(item, &t) || t < 0) return false;
    shots->push_back(t);
  }
  // An empty text gives no items at all, so the loop alone would let it through.
  return !shots->empty();
}

// The match is exact and in lower case; choice keeps its value when the word is none of the three.
bool ParseOverlay(const std::string& text, OverlayChoice* choice) {
  if (text == "auto") *choice = OverlayChoice::Auto;
  else if (text == "gl") *choice = OverlayChoice::Gl;
  else if (text == "cpu") *choice = OverlayChoice::Cpu;
  else return false;
  return true;
}

// Numbering starts at 256 to stay above every character code, because getopt_long reports its own
// results as characters: ':' for a missing value and '?' for an unknown option.
enum Option { NoDialog = 256, Windowed, FullscreenOpt, FullscreenMode, Size, Bits, NoMusic, Dir,
              Record, Fps, Shots, Out, Start, Dev, OverlayOpt, Report, Check, Help, Version,
              Supersample };
}  // namespace

const char* CommandLineUsage() {
  return "Usage: copper-lantern [options]\n"
         "Options:\n"
         "  (no options)       ask for the settings in the \"Config\" dialog, then play\n"
         "  --no-dialog        play with the default settings, no dialog\n"
         "  --windowed         play in a window (implies --no-dialog)\n"
         "  --fullscreen       play full screen (implies --no-dialog)\n"
         "  --size WxH|desktop resolution, each side from 64 up to what the GL driver takes;\n"
         "                     above 1024 a side the largest 4:3 picture inside it, between\n"
         "                     black bars, with the look of 640x480; desktop: the largest 4:3\n"
         "                     size the display holds, shown pixel for pixel in full screen\n"
         "                     (implies --no-dialog)\n"
         "  --bits 16|32       colour depth (implies --no-dialog)\n"
         "  --no-music         play silently on the same clock (implies --no-dialog)\n"
         "  --dir DIR          folder holding script.dlx and data/ (default: the current folder\n"
         "                     when it holds script.dlx, else the data installed with the\n"
         "                     program); error.txt, recordings and shots go to the current\n"
         "                     folder\n"
         "  --record OUT       render offline to OUT.mp4 or to a folder of PNG frames\n"
         "  --fps N            frames per second of offline rendering (default 60)\n"
         "  --shots T1,T2,...  render offline, saving the frames at these clock values\n"
         "  --out DIR          folder for --shots\n"
         "  --supersample N    offline: draw each frame N times larger (1..4) and shrink it\n"
         "                     back with an area filter, an antialiased picture of the same look\n"
         "  --start MS         begin the show at clock MS (live and offline)\n"
         "  --dev              coder mode (windowed unless --fullscreen): Space pause, Left/Right\n"
         "                     one second, Page Up/Down previous/next scene, Home the start,\n"
         "                     L loop the scene, H the heads-up display and timeline bar\n"
         "                     (click or drag on the bar to seek), , and . one frame (1/60 s)\n"
         "                     back and forward while paused, F12 save the frame as\n"
         "                     shot-NNNNNNN.png (the clock in ms) in the current folder;\n"
         "                     a save of script.dlx, a picture in data/, data/redcheckers.tex\n"
         "                     or the soundtrack reloads it while the show plays, and a file\n"
         "                     that cannot be used keeps the last good one, its error shown\n"
         "  --overlay auto|gl|cpu  which path draws the blur overlays (auto: the CPU on a\n"
         "                     software GL renderer)\n"
         "  --report           per-scene frame statistics at the end of the run\n"
         "  --check            read script.dlx as the show does, print every problem as\n"
         "                     FILE:LINE: message and a map of which scene draws where;\n"
         "                     exit 0 clean, 1 problems (217: the script cannot be read)\n"
         "  --fullscreen-mode  full screen by switching the display mode (implies --fullscreen;\n"
         "                     without it full screen scales the picture to the desktop)\n"
         "  --help, --version\n";
}

// Works in two passes: the loop takes the options one by one, checking each value alone, and the
// tests after it compare options with each other, which must wait because they may come in any
// order. For a repeated option the last one generally wins. After a false return, line and the
// global settings may be partly changed, so they are not fit to start a show with.
bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error) {
  // The null third member makes getopt_long return the fourth, the Option value, and the all-zero
  // entry ends the table. getopt_long also takes unambiguous abbreviations, so a new name can make
  // a short form ambiguous: --rec means --record, but --re fits --report too.
  static const option options[] = {
      {"no-dialog", no_argument, nullptr, NoDialog}, {"windowed", no_argument, nullptr, Windowed},
      {"fullscreen", no_argument, nullptr, FullscreenOpt},
      {"fullscreen-mode", no_argument, nullptr, FullscreenMode},
      {"start", required_argument, nullptr, Start},  {"dev", no_argument, nullptr, Dev},
      {"overlay", required_argument, nullptr, OverlayOpt},
      {"report", no_argument, nullptr, Report},
      {"check", no_argument, nullptr, Check},
      {"size", required_argument, nullptr, Size},    {"bits", required_argument, nullptr, Bits},
      {"no-music", no_argument, nullptr, NoMusic},   {"dir", required_argument, nullptr, Dir},
      {"record", required_argument, nullptr, Record}, {"fps", required_argument, nullptr, Fps},
      {"shots", required_argument, nullptr, Shots},  {"out", required_argument, nullptr, Out},
      {"help", no_argument, nullptr, Help},          {"version", no_argument, nullptr, Version},
      {"supersample", required_argument, nullptr, Supersample},
      {nullptr, 0, nullptr, 0}};
  // The getopt state is global: the scan begins after the program name, and opterr at 0 keeps
  // getopt from printing, so the error text set here is the only message.
  optind = 1;
  opterr = 0;
  // These two go back to their defaults on each call. Fullscreen, the screen size, ColorBits and
  // MusicEnabled are not reset and keep their values unless an option names them.
  WindowChangesMode = false;
  OverlayRequest = OverlayChoice::Auto;
  bool screenChosen = false;  // --windowed or a full-screen option, which --dev respects
  int code;
  // The short-option string holds only a colon: there are no short options, and the colon makes a
  // missing value come back as ':' instead of '?'.
  while ((code = getopt_long(argc, argv, ":", options, nullptr)) != -1) {
    // optarg is null for options without a value. An explicit empty value, as in --out=, gives the
    // same empty string and later counts as not given.
    std::string arg = optarg ? optarg : "";
    switch (code) {
      case NoDialog: line->showDialog = false; break;
      case Windowed: line->showDialog = false; Fullscreen = false; screenChosen = true; break;
      case FullscreenOpt: line->showDialog = false; Fullscreen = true; screenChosen = true; break;
      case FullscreenMode:
        line->showDialog = false;
        Fullscreen = true;
        WindowChangesMode = true;
        screenChosen = true;
        break;
      case Start:
        // The bounds are inclusive, so 0 and 600000 both pass. ParseInt writes straight into line,
        // so an out-of-range number is stored before it is refused.
        if (!ParseInt(arg, &line->start) || line->start < 0 || line->start > MaxStartMs) {
          *error = "--start wants milliseconds from 0 to 600000, not \"" + arg + "\"";
          return false;
        }
        break;
      case Dev: line->dev = true; line->showDialog = false; break;
      case OverlayOpt:
        if (!ParseOverlay(arg, &OverlayRequest)) {
          *error = "--overlay wants auto, gl or cpu, not \"" + arg + "\"";
          return false;
        }
        break;
      case Report: line->report = true; break;
      case Check: line->check = true; break;
      case NoMusic: line->showDialog = false; MusicEnabled = false; break;
      case Size: {
        int w, h;
        line->showDialog = false;
        // Assigned on every --size, so the last one decides: "desktop" followed by 800x600 clears
        // the flag again. With "desktop" the width and height settings stay as they are.
        line->desktopSize = arg == "desktop";
        if (line->desktopSize) break;
        // w and h start unset; the || chain reads them only once ParseSize has filled both. The
        // globals are written after all tests, so a refused size changes neither.
        if (!ParseSize(arg, &w, &h) || w < MinSide || w > MaxSide || h < MinSide || h > MaxSide) {
          *error = "--size wants WxH with each side at least 64, or desktop, not \"" + arg + "\"";
          return false;
        }
        ScreenWidth = w;
        ScreenHeight = h;
        break;
      }
      case Supersample:
        if (!ParseInt(arg, &line->supersample) || line->supersample < 1 ||
            line->supersample > MaxSupersample) {
          *error = "--supersample wants 1, 2, 3 or 4, not \"" + arg + "\"";
          return false;
        }
        break;
      case Bits: {
        int bits;
        if (!ParseInt(arg, &bits) || (bits != 16 && bits != 32)) {
          *error = "--bits wants 16 or 32, not \"" + arg + "\"";
          return false;
        }
        ColorBits = bits;
        line->showDialog = false;
        break;
      }
      case Dir: line->dir = arg; break;
      case Record: line->record = arg; line->showDialog = false; break;
      case Fps:
        // The upper bound of 1000 keeps a frame at least one millisecond long.
        if (!ParseInt(arg, &line->fps) || line->fps < 1 || line->fps > 1000) {
          *error = "--fps wants a whole number from 1 to 1000, not \"" + arg + "\"";
          return false;
        }
        break;
      case Shots:
        if (!ParseShots(arg, &line->shots)) {
          *error = "--shots wants clock values in milliseconds, like 1000,2500, not \"" + arg +
                   "\"";
          return false;
        }
        line->showDialog = false;
        break;
      case Out: line->out = arg; break;
      // Help and version only set flags and the scan goes on, so a bad option elsewhere on the
      // line still makes the call fail.
      case Help: line->help = true; break;
      case Version: line->version = true; break;
      case ':':
        *error = std::string("option ") + argv[optind - 1] + " needs a value";
        return false;
      default:
        *error = std::string("unknown option ") + argv[optind - 1];
        return false;
    }
  }
  // getopt_long leaves whatever is not an option from optind on. The program takes no plain
  // arguments, so one leftover word is an error.
  if (optind < argc) {
    *error = std::string("unexpected argument ") + argv[optind];
    return false;
  }
  // A factor of 1 changes nothing and passes in a live run; 2 to 4 need an offline target.
  if (line->supersample > 1 && line->record.empty() && line->shots.empty()) {
    *error = "--supersample needs --record or --shots";
    return false;
  }
  if (!line->shots.empty() && line->out.empty()) {
    *error = "--shots needs --out DIR";
    return false;
  }
  // A shot equal to the start is allowed. With --start 2000, the list 2000,2500 passes and
  // 1000,2500 is refused, naming 1000.
  for (int shot : line->shots) {
    if (shot < line->start) {
      *error = "--shots " + std::to_string(shot) + " lies before --start " +
               std::to_string(line->start);
      return false;
    }
  }
  // The coder mode is for working beside an editor: a window unless full screen was asked for.
  if (line->dev && !screenChosen) Fullscreen = false;
  return true;
}
