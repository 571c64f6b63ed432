// Tests of the drawn pictures: the caption list reader, the plate layout, the light sprites'
// black rim, the portrait mask, and the chart's reading of a schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/captions/plates.h"
#include "tools/pictures/charts.h"
#include "tools/pictures/lights.h"
#include "tools/pictures/portrait.h"

namespace {

// Draws or parses in memory and then measures the result, so no picture is compared with a stored
// one. The list and schedule readers return an empty string on success and the full error text
// otherwise, which lets their tests compare exact strings. The layout test loads this font, draws
// captions through PlateDrawText and measures the lit area with LitBox. The light and mask tests
// read single pixels instead, and check rims, centres and the fall from bright to dark.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Starts inside out, low corner at 2^30 and high corner at -1, so the first pixel folded in with
// min and max sets all four edges.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive; x1 < 0 when empty
};

// Any value above 0 counts, so the faintest antialiased edge widens the box; the background must
// be exactly 0.
Box LitBox(const Picture& grey) {
  Box b;
  for (int y = 0; y < grey.height; ++y)
    for (int x = 0; x < grey.width; ++x)
      if (*PicturePixel(grey, x, y) > 0) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

TEST(PlateSheetParse, RefusesMistakesWithTheirLine) {
  const std::string font = "font sans " + std::string(kFont) + "\n";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"size 10\n", "line 1: size takes a whole number of pixels, 16..4096"},
      {"size 512.5\n", "line 1: size takes a whole number of pixels, 16..4096"},
      {"font sans\n", "line 1: font takes a name and a file"},
      {"plate a sans hello\n", "line 1: no font \"sans\""},
      {font + "plate a sans\n", "line 2: plate a has an empty line"},
      {font + "plate a sans one | | two\n", "line 2: plate a has an empty line"},
      {font + "plate a sans one\nplate a sans two\n", "line 3: plate a defined twice"},
      {font + "style centre=2\n", "line 2: style centre needs a number in 0.000000..1.000000"},
      {font + "style colour=1\n", "line 2: unknown style setting \"colour=1\""},
      {"words\n", "line 1: unknown command \"words\""},
      {font, "the list names no plates"},
  };
  for (const Case& c : cases) {
    // A fresh sheet for each case, so nothing left by a refused list can change the next answer.
    PlateSheet sheet;
    EXPECT_EQ(PlateSheetParse(c.text, sheet), c.error) << c.text;
  }
  PlateSheet sheet;
  // The style line stands before the plate, and its size=0.1 must arrive in that plate's maxSize;
  // the bar splits the words into two lines without their blanks.
  ASSERT_EQ(PlateSheetParse(font + "size 256\n# a note\nstyle size=0.1\nplate t1 sans a | b\n", sheet), "");
  ASSERT_EQ(sheet.plates.size(), 1u);
  EXPECT_EQ(sheet.size, 256);
  EXPECT_EQ(sheet.plates[0].lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_DOUBLE_EQ(sheet.plates[0].style.maxSize, 0.1);
}

TEST(PlateSheetParse, DamagedListsAreRefusedOrReadNeverCrash) {
  std::ifstream in(std::string(CL_SOURCE_DIR) + "/assets/captions.txt");
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string original = whole.str();
  PlateSheet sheet;
  // The undamaged list has to parse first, or the refusals below would say nothing about the
  // damage.
  ASSERT_EQ(PlateSheetParse(original, sheet), "");
  EXPECT_EQ(sheet.plates.size(), 39u);  // one plate for each caption texture the show loads
  // A fixed seed gives the same edits on every run, so a failing round can be repeated.
  std::mt19937 random(54321);
  // Mostly characters with a meaning in the list (blanks, newline, #, bar, =, digits), so that
  // edits strike its syntax and not just its words.
  const std::string alphabet = " \n#|=.0123456789abcdefglpstyz";
  for (int round = 0; round < 1500; ++round) {
    std::string text = original;
    for (int edits = 1 + random() % 4; edits > 0; --edits) {
      // Drawn from the current length, since earlier edits in the round may have shortened or
      // lengthened the text.
      size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text.erase(at, 1 + random() % 8); break;
        case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        case 2: text[at] = alphabet[random() % alphabet.size()]; break;
      }
    }
    std::string e = PlateSheetParse(text, sheet);
    EXPECT_TRUE(e.empty() || e.compare(0, 5, "line ") == 0 || e == "the list names no plates") << e;
  }
}

// The production only shows a band of each plate well; letters outside it would be cut off or
// squashed. Whatever the words, they must stay inside the style's box and use it.
TEST(PlateDrawText, LettersStayInsideTheirBoxAndFillIt) {
  Font font;
  ASSERT_EQ(FontLoad(kFont, font), "");
  struct Case {
    std::vector<std::string> lines;
    // All four are fractions of the plate's side. Centre 0.5 and height 0.44 on 512 pixels give
    // rows 143.4 to 368.6; width 0.84 gives columns 41.0 to 471.0. The checks below allow one
    // pixel more on each side.
    double centre, height, width, size;
  } cases[] = {
      {{"COPPER", "LANTERN"}, 0.5, 0.44, 0.84, 0.2},
      {{"a very long line of words indeed"}, 0.5, 0.44, 0.84, 0.2},
      {{"one", "two", "three", "four"}, 0.4, 0.3, 0.84, 0.2},
      {{"low"}, 0.7, 0.2, 0.5, 0.3},
  };
  for (const Case& c : cases) {
    PlateStyle style;
    style.centre = c.centre;
    style.blockHeight = c.height;
    style.maxWidth = c.width;
    style.maxSize = c.size;
    Picture grey;
    PictureCreate(grey, 512, 512, 1);
    PlateDrawText(c.lines, font, style, grey);
    Box b = LitBox(grey);
    // An empty box has its low corner at 2^30 and its high corner at -1, which would pass all four
    // edge checks below, so a blank plate must stop here.
    ASSERT_GE(b.x1, 0) << c.lines[0];
    EXPECT_GE(b.y0, (c.centre - c.height / 2) * 512 - 1) << c.lines[0];
    EXPECT_LE(b.y1, (c.centre + c.height / 2) * 512 + 1) << c.lines[0];
    EXPECT_GE(b.x0, (1 - c.width) / 2 * 512 - 1) << c.lines[0];
    EXPECT_LE(b.x1, (1 + c.width) / 2 * 512 + 1) << c.lines[0];
    // As large as the box allows: the block reaches its width, its height or the size limit.
    double fillW = (b.x1 - b.x0 + 1) / (c.width * 512);
    double fillH = (b.y1 - b.y0 + 1) / (c.height * 512);
    // One filled direction is enough, because a long line reaches its width while its height stays
    // small. The short word "low" only has to reach 0.3.
    EXPECT_GT(std::max(fillW, fillH), c.lines.size() == 1 && c.lines[0] == "low" ? 0.3 : 0.75)
        << c.lines[0];
    // Centred both ways, within a few pixels (letter shapes are not symmetric).
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, 256, 8) << c.lines[0];
  }
  FontFree(font);
}

TEST(Lights, RimIsBlackAndTheMiddleShines) {
  struct Case {
    const char* name;
    Picture picture;
  } cases[] = {{"glow", LightGlow(128)}, {"star", LightStar(256)}, {"glare", LightGlare(256)}};
  for (const Case& c : cases) {
    const Picture& p = c.picture;
    ASSERT_EQ(p.channels, 3);
    // A sixteenth of the width on each side: 8 pixels of the 128 glow, 16 of the 256 pictures.
    int rim = p.width / 16;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        bool edge = x < rim || y < rim || x >= p.width - rim || y >= p.height - rim;
        const uint8_t* px = PicturePixel(p, x, y);
        if (edge) {
          ASSERT_EQ(px[0] | px[1] | px[2], 0) << c.name << " at " << x << "," << y;
        }
      }
    const uint8_t* mid = PicturePixel(p, p.width / 2, p.height / 2);
    // Channel 0 is red here, whereas the decoded .hwl pixels in demo_data_test.cpp hold blue
    // first.
    EXPECT_GE(mid[0], 240) << c.name;
    EXPECT_GE(mid[0], mid[2]) << c.name;  // warm light: never bluer than red
  }
}

TEST(PortraitMask, OpaqueInsideClearOutsideSoftBetween) {
  OvalMask oval;
  // Centre and radii are fractions of the side: 0.44 and 0.42 of 512 give about (225, 215), the
  // pixel tested as opaque and the start of the walk below.
  oval.cx = 0.44;
  oval.cy = 0.42;
  oval.rx = 0.4;
  oval.ry = 0.5;
  oval.softness = 0.35;
  Picture m = PortraitMask(512, oval);
  EXPECT_EQ(*PicturePixel(m, 225, 215), 255);
  EXPECT_EQ(*PicturePixel(m, 0, 0), 0);
  EXPECT_EQ(*PicturePixel(m, 511, 511), 0);
  // Along a line out of the middle the mask never brightens again, and it passes grey.
  int last = 255;
  bool grey = false;
  for (int x = 225; x < 512; ++x) {
    int v = *PicturePixel(m, x, 215);
    EXPECT_LE(v, last) << x;
    // A mask with a hard edge would also never brighten, so at least one value strictly between 20
    // and 235 is required.
    grey = grey || (v > 20 && v < 235);
    last = v;
  }
  EXPECT_TRUE(grey);
}

TEST(ChartReadScenes, TakesSceneLinesAsTheProductionSplitsThem) {
  std::vector<SceneSpan> spans;
  // Only "@scene" at the very start of a line counts, so the blank before it hides Skipped. Words
  // after the end time and a carriage return do no harm.
  ASSERT_EQ(ChartReadScenes("a comment\n@music m f.ogg 0 0 0\n@scene Scene1 1 0 1000 words\r\n"
                            " @scene Skipped 1 5 6 \n@scene Scene4 1 1000 28391 \n",
                            spans),
            "");
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].name, "Scene1");
  EXPECT_EQ(spans[0].end, 1000);
  EXPECT_EQ(spans[1].name, "Scene4");
  EXPECT_EQ(spans[1].start, 1000);
  EXPECT_EQ(spans[1].end, 28391);
  // The end time is missing here: a scene line needs a name, a number, a start and an end.
  EXPECT_EQ(ChartReadScenes("@scene Scene1 1 0\n", spans), "line 1: too few fields");
  EXPECT_EQ(ChartReadScenes("nothing\n", spans), "no @scene lines");
}

}  // namespace
