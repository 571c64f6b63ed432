// Tests of the committed working directory demo/: every picture the production loads decodes
// to its size and looks as its role needs, the texture builds red checkers, and the schedule
// loads with every scene and keeps every scene's captions and thresholds inside its span.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/timeline/scene_module.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "image/hwl_decode.h"
#include "texgen/tex_file.h"

namespace {

const std::string kDemo = std::string(CL_SOURCE_DIR) + "/demo/";

struct Decoded {
  HwlHeader header;
  std::vector<uint8_t> pixels;
};

Decoded Decode(const std::string& name) {
  Decoded d;
  std::string problem;
  bool ok = DecodeHwlFile((kDemo + "data/" + name + ".hwl").c_str(), &d.pixels, &d.header, true,
                          &problem);
  EXPECT_TRUE(ok) << name << ": " << problem;
  return d;
}

// Blue byte of pixel (x, y): what the production turns into alpha (grey pictures expand to
// blue = green = red = grey).
int Blue(const Decoded& d, int x, int y) {
  size_t i = static_cast<size_t>(y) * d.header.width + x;
  return d.header.bitsPerPixel == 8 ? d.pixels[i] : d.pixels[4 * i];
}

std::vector<std::string> CaptionNames() {
  const int counts[10] = {5, 6, 5, 1, 1, 1, 5, 5, 5, 5};
  std::vector<std::string> names;
  for (int t = 1; t <= 10; ++t)
    for (int i = 1; i <= counts[t - 1]; ++i)
      names.push_back("text" + std::to_string(t) + "_" + std::to_string(i));
  return names;
}

TEST(DemoPictures, EveryPictureDecodesToItsSize) {
  struct Case {
    std::string name;
    int size, bits;
  };
  std::vector<Case> cases = {{"loading", 512, 24}, {"people", 512, 24}, {"people_alpha", 512, 8},
                             {"flare", 128, 24},   {"flare_big", 256, 24}, {"glare", 256, 24}};
  for (const std::string& name : CaptionNames()) cases.push_back({name, 512, 8});
  ASSERT_EQ(cases.size(), 45u);
  for (const Case& c : cases) {
    Decoded d = Decode(c.name);
    EXPECT_EQ(d.header.width, c.size) << c.name;
    EXPECT_EQ(d.header.height, c.size) << c.name;
    EXPECT_EQ(d.header.bitsPerPixel, c.bits) << c.name;
    EXPECT_EQ(c.size % (2 << d.header.levels), 0) << c.name;
    EXPECT_EQ(d.pixels.size(), static_cast<size_t>(c.size) * c.size * (c.bits == 8 ? 1 : 4))
        << c.name;
  }
}

// The sprites are added onto the frame hundreds at a time: a rim of even 1/255 would draw
// their squares.
TEST(DemoPictures, LightSpritesHaveAnExactlyBlackRim) {
  for (const char* name : {"flare", "flare_big", "glare"}) {
    Decoded d = Decode(name);
    int n = d.header.width, rim = n / 16;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        if (x >= rim && y >= rim && x < n - rim && y < n - rim) continue;
        const uint8_t* p = &d.pixels[4 * (static_cast<size_t>(y) * n + x)];
        ASSERT_EQ(p[0] | p[1] | p[2], 0) << name << " at " << x << "," << y;
      }
    EXPECT_GE(d.pixels[4 * (static_cast<size_t>(n / 2) * n + n / 2) + 2], 240) << name;
  }
}

// Letters are solid, the background is see-through, and the words sit in the band that every
// placement of the scenes keeps on screen.
TEST(DemoPictures, CaptionPlatesAreSolidLettersInTheMiddleBand) {
  for (const std::string& name : CaptionNames()) {
    Decoded d = Decode(name);
    int n = d.header.width, brightest = 0, top = n, bottom = -1, corner = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        int v = Blue(d, x, y);
        brightest = std::max(brightest, v);
        if (v > 8) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
        if ((x < 32 || x >= n - 32) && (y < 32 || y >= n - 32)) corner = std::max(corner, v);
      }
    EXPECT_GE(brightest, 250) << name;
    EXPECT_LE(corner, 2) << name;
    EXPECT_GE(top, n * 20 / 100) << name;
    EXPECT_LE(bottom, n * 80 / 100) << name;
  }
}

TEST(DemoPictures, PortraitMaskAndLoadingPicture) {
  Decoded people = Decode("people"), mask = Decode("people_alpha"), loading = Decode("loading");
  // The mask feeds the portrait's alpha pixel by pixel, so the two must have the same size.
  EXPECT_EQ(mask.header.width, people.header.width);
  EXPECT_EQ(mask.header.height, people.header.height);
  EXPECT_GE(Blue(mask, 225, 215), 250);  // the face and shoulders show
  EXPECT_LE(Blue(mask, 4, 4), 2);        // the corners do not
  // The title is drawn in solid white, and clear of the band where the progress bar runs
  // (rows 70 % to 75 % of the picture).
  int titleWhite = 0, barWhite = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
      if (Blue(loading, x, y) >= 240) ++(y >= 512 * 66 / 100 && y < 512 * 79 / 100 ? barWhite : titleWhite);
  EXPECT_GT(titleWhite, 2000);
  EXPECT_EQ(barWhite, 0);
}

TEST(DemoTexture, RedCheckersBuild) {
  std::vector<uint8_t> pixels;
  loadTexFile(pixels, kDemo + "data/redcheckers.tex", 256, 256, true);
  ASSERT_EQ(pixels.size(), 256u * 256u * 4u);
  double red = 0, green = 0, blue = 0;
  double cell[2] = {0, 0};  // mean brightness of the two kinds of 32 x 32 cells
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t* p = &pixels[4 * (y * 256 + x)];
      blue += p[0];
      green += p[1];
      red += p[2];
      cell[((x / 32) + (y / 32)) % 2] += p[0] + p[1] + p[2];
    }
  EXPECT_GT(red, 2 * green);
  EXPECT_GT(red, 2 * blue);
  EXPECT_GT(std::max(cell[0], cell[1]), 1.5 * std::min(cell[0], cell[1]));
}

template <int N>
void SceneRoutine() {}
template <int... N>
std::vector<SceneProc> Routines(std::integer_sequence<int, N...>) {
  return {&SceneRoutine<N>...};
}

struct SceneSpan {
  int scene;
  int start, end;
};

// Loads the schedule with the production's eleven scenes and one timeline, as start-up does.
class DemoScript : public ::testing::Test {
 protected:
  void SetUp() override {
    render_ = Routines(std::make_integer_sequence<int, 12>());
    for (int n = 1; n <= 11; ++n)
      Modules[n] = CreateSceneModule("Scene" + std::to_string(n), render_[n], render_[n], render_[n]);
    Timelines[1] = CreateTimeline("Timeline1", 101700);
    LoadScript(kDemo + "script.dlx");
  }
  void TearDown() override {
    FreeTimeline(Timelines[1]);
    for (int n = 1; n <= 11; ++n) FreeSceneModule(Modules[n]);
  }
  int SceneAt(int ms) const {
    for (int n = 1; n <= 11; ++n)
      if (Timelines[1]->RenderSlots[ms] == render_[n]) return n;
    return 0;
  }
  std::vector<SceneProc> render_;
};

TEST_F(DemoScript, LoadsWithEveryScene) {
  EXPECT_EQ(MusicFile, "copperlantern.ogg");
  EXPECT_EQ(MusicOffset, 0);
  EXPECT_EQ(MusicEndTime, 101700);
  struct stat st;
  EXPECT_EQ(stat((kDemo + MusicFile).c_str(), &st), 0) << "the music the script names";
  // The order of the show, each scene starting on a beat of the soundtrack.
  const SceneSpan order[] = {{1, 0, 1000},         {4, 1000, 28391},   {6, 28391, 37837},
                             {2, 37837, 45399},    {3, 45399, 49176},  {9, 49176, 56735},
                             {7, 56735, 60514},    {8, 60514, 66183},  {10, 66183, 67127},
                             {11, 67127, 93582},   {5, 93582, 101700}};
  for (const SceneSpan& s : order) {
    // A later line takes the millisecond where two scenes meet.
    EXPECT_EQ(SceneAt(s.start), s.scene) << s.scene;
    EXPECT_EQ(SceneAt(s.end - 1), s.scene) << s.scene;
    EXPECT_EQ(Timelines[1]->StartSlots[s.start], render_[s.scene]) << s.scene;
  }
  for (int ms = 0; ms <= 101700; ++ms) ASSERT_NE(SceneAt(ms), 0) << "no scene at " << ms;
}

// Every scene draws its captions and changes its picture at fixed clock values; each of them
// must fall inside the span the schedule gives that scene, or it would never be seen.
TEST_F(DemoScript, EveryScenesMomentsFallInsideItsSpan) {
  const SceneSpan moments[] = {
      {4, 1936, 7597},     // spike groups and the portrait
      {4, 14701, 27895},   // titles and credits
      {6, 29809, 37836},   // the poem
      {2, 37837, 45398},   // the hopping caption; the tube jumps at 44449 and 44917
      {9, 49176, 55910},   // the leaves stop swaying at 55910
      {11, 68001, 92644},  // messages
      {5, 94539, 101142},  // closing words
  };
  for (const SceneSpan& m : moments)
    for (int ms : {m.start, m.end}) EXPECT_EQ(SceneAt(ms), m.scene) << "at " << ms;
  for (int ms : {44449, 44917}) EXPECT_EQ(SceneAt(ms), 2);
}

}  // namespace
