// captions — draws the caption plates listed in a text file as grey PNGs.
//   captions render LIST.txt OUTDIR     one OUTDIR/NAME.png per plate
//   captions names LIST.txt             the plate names, one a line
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/captions/plates.h"

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "captions: %s\n", what.c_str());
  return 1;
}

std::string ReadSheet(const std::string& path, PlateSheet& sheet) {
  std::ifstream in(path);
  if (!in) return path + ": cannot open";
  std::stringstream text;
  text << in.rdbuf();
  std::string e = PlateSheetParse(text.str(), sheet);
  return e.empty() ? "" : path + ": " + e;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: captions render LIST.txt OUTDIR\n       captions names LIST.txt\n");
    return 2;
  }
  std::string cmd = argv[1];
  PlateSheet sheet;
  std::string e = ReadSheet(argv[2], sheet);
  if (!e.empty()) return Fail(e);
  if (cmd == "names" && argc == 3) {
    for (const Plate& p : sheet.plates) std::printf("%s\n", p.name.c_str());
    return 0;
  }
  if (cmd != "render" || argc != 4) return Fail("unknown command; see usage");
  std::vector<Font> fonts(sheet.fonts.size());
  for (size_t i = 0; i < fonts.size(); ++i) {
    e = FontLoad(sheet.fonts[i].path, fonts[i]);
    if (!e.empty()) return Fail(e);
  }
  for (const Plate& p : sheet.plates) {
    e = PictureWrite(std::string(argv[3]) + "/" + p.name + ".png", PlateRender(sheet, p, fonts));
    if (!e.empty()) return Fail(e);
  }
  return 0;
}
