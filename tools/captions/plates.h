// plates.h — caption plates: square pictures of one or two short lines of white text on black,
// which the production shows with their own brightness as transparency. The list of plates
// and their words is a text file (assets/captions.txt); PlateSheetParse reads it.
#pragma once
#include <string>
#include <vector>

#include "tools/captions/font.h"
#include "tools/captions/picture.h"

// How a plate is laid out, as fractions of its side. A style line changes it for the plates
// that follow.
struct PlateStyle {
  double centre = 0.5;       // height of the text block's middle, from the top
  double blockHeight = 0.5;  // the text block never grows taller than this
  double maxWidth = 0.86;    // nor wider than this
  double maxSize = 0.2;      // a line's pixel height never passes this
  double lineSpacing = 1.0;  // line pitch in units of the font's ascent-to-descent height
  double glowRadius = 0.0;   // soft halo around the letters, radius
  double glowLevel = 0.0;    // its brightness where the letters are thickest, 0..1
};

struct PlateFont {
  std::string name, path;
};

struct Plate {
  std::string name;              // file name without extension, e.g. "text1_1"
  int font = 0;                  // index into PlateSheet::fonts
  std::vector<std::string> lines;
  PlateStyle style;
};

struct PlateSheet {
  int size = 512;
  std::vector<PlateFont> fonts;
  std::vector<Plate> plates;
};

// Returns "line N: what is wrong", or "" with out filled.
std::string PlateSheetParse(const std::string& text, PlateSheet& out);

// Draws one plate: a grey picture of sheet.size square. fonts[i] is sheet.fonts[i] loaded.
Picture PlateRender(const PlateSheet& sheet, const Plate& plate, const std::vector<Font>& fonts);

// Draws lines of text centred in a grey picture with the given style (also used for the title
// of the loading picture).
void PlateDrawText(const std::vector<std::string>& lines, const Font& font, const PlateStyle& style,
                   Picture& grey);
