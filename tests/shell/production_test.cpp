// The production's assembly from its own data: the order of loading, the alpha each picture
// gets, and a clean release.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "engine/timeline/scene_module.h"
#include "engine/timeline/timeline.h"
#include "engine/window.h"
#include "image/hwl_decode.h"
#include "scenes/production_objects.h"
#include "shell/loading_screen.h"
#include "shell/production.h"

namespace fs = std::filesystem;

namespace {
std::vector<double> shown;
void RecordProgress(double fraction) { shown.push_back(fraction); }

// Every pixel's alpha equals the blue byte of Source at the same index; a grey source (one
// byte a pixel) counts as its grey in all three colours.
void ExpectAlphaFromBlue(const TextureObject* texture, const std::vector<uint8_t>& source,
                         const char* what) {
  ASSERT_NE(texture, nullptr) << what;
  ASSERT_NE(texture->image.pixels, nullptr) << what;
  size_t pixels = size_t(texture->image.width) * texture->image.height;
  size_t stride = source.size() / pixels;
  ASSERT_TRUE(stride == 1 || stride == 4) << what;
  size_t wrong = 0;
  for (size_t i = 0; i < pixels; ++i)
    wrong += texture->image.pixels[i * 4 + 3] != source[i * stride];
  EXPECT_EQ(wrong, 0u) << what;
}
}  // namespace

TEST(Production, LoadsInOrderWithItsProgressFramesAndFreesEverything) {
  fs::path old = fs::current_path();
  fs::current_path(fs::path(CL_SOURCE_DIR) / "demo");
  PlatformUseOffscreen();
  // As the program does it: the pictures decode on worker threads from before the window.
  StartDecodingStartupPictures();
  ASSERT_TRUE(CreateGLWindow("Copper Lantern", 320, 240, 32, false));
  InitLoadingScreen();
  ProgressShownHook = RecordProgress;

  LoadProduction();

  EXPECT_EQ(shown, (std::vector<double>{0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95}));
  for (int n = 1; n <= 11; ++n) {
    ASSERT_NE(Modules[n], nullptr);
    EXPECT_EQ(Modules[n]->Name, "Scene" + std::to_string(n));
  }
  EXPECT_EQ(Modules[12], nullptr);
  ASSERT_NE(Timelines[1], nullptr);
  EXPECT_EQ(Timelines[1]->Name, "Timeline1");
  EXPECT_EQ(Timelines[1]->Length, 101700);
  EXPECT_NE(Timelines[1]->RenderSlots[50000], nullptr) << "the script filled the timeline";

  std::vector<uint8_t> mask, plate;
  HwlHeader header;
  ASSERT_TRUE(DecodeHwlFile("data/people_alpha.hwl", &mask, &header, true));
  ExpectAlphaFromBlue(PeopleTexture, mask, "the portrait takes its mask's blue");
  ASSERT_TRUE(DecodeHwlFile("data/text3_4.hwl", &plate, &header, true));
  ExpectAlphaFromBlue(Text3[4], plate, "a caption plate takes its own blue");
  EXPECT_TRUE(FlareTexture->mipmapped);
  EXPECT_EQ(FlareTexture->image.components, 3);
  EXPECT_EQ(Text9[5]->image.components, 4);
  ASSERT_NE(CheckerTexture, nullptr);
  EXPECT_EQ(CheckerTexture->image.width, 256);
  EXPECT_EQ(Particles2000->capacity, 2000);
  EXPECT_FLOAT_EQ(MainCamera->centerZ, -1.0f);

  FreeProduction();
  for (int n = 1; n <= 11; ++n) EXPECT_EQ(Modules[n], nullptr);
  EXPECT_EQ(Timelines[1], nullptr);
  EXPECT_EQ(PeopleTexture, nullptr);
  EXPECT_EQ(Text10[5], nullptr);
  EXPECT_EQ(Particles150, nullptr);
  EXPECT_EQ(MainCamera, nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  ProgressShownHook = nullptr;
  FreeLoadingScreen();
  DestroyGLWindow();
  fs::current_path(old);
}
