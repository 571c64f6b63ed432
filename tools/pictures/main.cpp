// pictures — the production's pictures that are drawn rather than photographed, and the
// documentation charts.
//   pictures glow|star|glare SIZE OUT.png       light sprites
//   pictures mask SIZE CX CY RX RY SOFT OUT.png  the portrait's oval mask
//   pictures title MOTIF.png FONT.ttf TEXT OUT.png   the loading picture ("|" breaks lines)
//   pictures sheet OUT.png COLUMNS CELL FONT.ttf IN.png...   contact sheet
//   pictures soundplot SOUND SCRIPT FONT.ttf OUT.png          soundtrack chart
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pictures/charts.h"
#include "tools/pictures/lights.h"
#include "tools/pictures/portrait.h"
#include "tools/synth/sound_file.h"

namespace {

// The bin Scene 11 listens to and its threshold (Spectrum[213] * 100 >= 1.3).
constexpr int kFlareBin = 213;
// Passed to the chart for the dashed line and its caption only; it does not affect the readings.
constexpr double kFlareThreshold = 0.013;

// Exit code 2 marks a command line that was not understood; Fail returns 1 for work that could not
// be done.
int Usage() {
  std::fprintf(stderr,
               "usage: pictures glow|star|glare SIZE OUT.png\n"
               "       pictures mask SIZE CX CY RX RY SOFT OUT.png\n"
               "       pictures title MOTIF.png FONT.ttf TEXT OUT.png\n"
               "       pictures sheet OUT.png COLUMNS CELL FONT.ttf IN.png...\n"
               "       pictures soundplot SOUND SCRIPT FONT.ttf OUT.png\n");
  return 2;
}

// Returns the exit code so that main can report and leave in a single statement.
int Fail(const std::string& what) {
  std::fprintf(stderr, "pictures: %s\n", what.c_str());
  return 1;
}

// Accepts a decimal number only if nothing follows it, so "12x" is refused. An empty string needs
// its own test because strtol then stops at the terminator, just as after a good number. Out keeps
// its old value on failure.
bool ReadInt(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Zero is refused because PortraitMask divides by the radii and by the width of the falloff. The
// range test also rejects NaN and infinity. Unlike ReadInt, this writes out even when it returns
// false.
bool ReadFraction(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return *text != '\0' && *end == '\0' && out > 0 && out <= 2;
}

// Turns the writer's error text, empty on success, into the exit code for main.
int Write(const std::string& path, const Picture& p) {
  std::string e = PictureWrite(path, p);
  return e.empty() ? 0 : Fail(e);
}

// Only the last dot is cut, so "art/logo.v2.png" becomes "logo.v2".
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Each command is matched together with its argument count, so a known command with too few or too
// many arguments falls through to the usage text at the end. Inputs are loaded and checked before
// Write is called, so an input error leaves the output path untouched.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  int size = 0;
  if ((cmd == "glow" || cmd == "star" || cmd == "glare") && argc == 4) {
    if (!ReadInt(argv[2], 8, 4096, size)) return Usage();
    Picture p = cmd == "glow" ? LightGlow(size) : cmd == "star" ? LightStar(size) : LightGlare(size);
    return Write(argv[3], p);
  }
  if (cmd == "mask" && argc == 9) {
    OvalMask oval;
    if (!ReadInt(argv[2], 8, 4096, size) || !ReadFraction(argv[3], oval.cx) ||
        !ReadFraction(argv[4], oval.cy) || !ReadFraction(argv[5], oval.rx) ||
        !ReadFraction(argv[6], oval.ry) || !ReadFraction(argv[7], oval.softness))
      return Usage();
    return Write(argv[8], PortraitMask(size, oval));
  }
  if (cmd == "title" && argc == 6) {
    Picture motif;
    std::string e = PictureRead(argv[2], motif, 3);
    if (!e.empty()) return Fail(e);
    Font font;
    e = FontLoad(argv[3], font);
    if (!e.empty()) return Fail(e);
    return Write(argv[5], TitlePicture(motif, font, argv[4]));
  }
  // Seven arguments means at least one input picture.
  if (cmd == "sheet" && argc >= 7) {
    int columns = 0, cell = 0;
    if (!ReadInt(argv[3], 1, 64, columns) || !ReadInt(argv[4], 16, 1024, cell)) return Usage();
    Font font;
    std::string e = FontLoad(argv[5], font);
    if (!e.empty()) return Fail(e);
    std::vector<Picture> pictures;
    std::vector<std::string> labels;
    // One unreadable picture abandons the whole sheet. Pictures and labels grow together because
    // ChartSheet pairs them by index.
    for (int i = 6; i < argc; ++i) {
      Picture p;
      e = PictureRead(argv[i], p);
      if (!e.empty()) return Fail(e);
      pictures.push_back(p);
      labels.push_back(BaseName(argv[i]));
    }
    return Write(argv[2], ChartSheet(pictures, labels, columns, cell, font));
  }
  if (cmd == "soundplot" && argc == 6) {
    StereoBuffer sound;
    int rate = 0;
    std::string e = SoundRead(argv[2], sound, rate);
    if (!e.empty()) return Fail(e);
    // ChartSoundtrack divides by the sound's length, so an empty one has to stop here.
    if (sound.left.empty()) return Fail(std::string(argv[2]) + ": no sound to draw");
    std::ifstream in(argv[3]);
    if (!in) return Fail(std::string(argv[3]) + ": cannot open");
    std::stringstream text;
    // An empty script leaves text empty, which ChartReadScenes then reports as having no @scene
    // lines.
    text << in.rdbuf();
    std::vector<SceneSpan> scenes;
    e = ChartReadScenes(text.str(), scenes);
    if (!e.empty()) return Fail(std::string(argv[3]) + ": " + e);
    Font font;
    e = FontLoad(argv[4], font);
    if (!e.empty()) return Fail(e);
    return Write(argv[5], ChartSoundtrack(sound.left, sound.right, rate, scenes, kFlareBin,
                                          kFlareThreshold, font));
  }
  return Usage();
}
