// The generated texture on an offscreen GL context: what GL holds after the upload, what is
// left bound, and a failing file.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/io_error.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "texgen/generated_texture.h"
#include "texgen/tex_file.h"

namespace {

// A fatal failure in SetUp skips the test body but still runs TearDown, so DestroyGLWindow is also
// called when window creation failed.
struct GeneratedTextureTest : ::testing::Test {
  void SetUp() override {
    PlatformUseOffscreen();
    ASSERT_TRUE(CreateGLWindow("t", 640, 480, 32, false));
  }
  void TearDown() override { DestroyGLWindow(); }
};

// A recipe whose layer 4 is a 8 x 8 checkerboard of two colours.
std::string WriteCheckerFile() {
  // Zeroed histories leave every layer but 4 with a count of 0, so the recipe holds this single
  // operation.
  LayerHistory h[TexLayerCount] = {};
  h[4].count = 1;
  h[4].codes[0] = 5;
  // In order: the layer, the cell width and height, then red, green and blue of colour 1 (0x12,
  // 0x34, 0x56) and of colour 2 (200, 100, 50).
  const float fields[] = {4, 8, 8, 0x12, 0x34, 0x56, 200, 100, 50};
  for (int k = 0; k < 9; ++k) h[4].params[0].p[k] = fields[k];
  const std::vector<uint8_t> bytes = encodeTexHistories(h);
  const std::string path = ::testing::TempDir() + "generated_checkers.tex";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the caller opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST_F(GeneratedTextureTest, UploadsLayerFourAndLeavesNothingBound) {
  const std::string path = WriteCheckerFile();
  for (bool mipmapped : {false, true}) {
    GeneratedTexture* texture = GenerateTexture(path.c_str(), 64, 3, mipmapped);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->glName, 0u);
    EXPECT_EQ(texture->image.width, 64);
    EXPECT_EQ(texture->image.components, 3);
    // Starting at -1 keeps a query that writes nothing from passing as "nothing bound".
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "mipmapped " << mipmapped;

    glBindTexture(GL_TEXTURE_2D, texture->glName);
    // The 0xEE filler makes a readback that writes nothing show up as a mismatch.
    std::vector<uint8_t> back(64 * 64 * 4, 0xEE);
    glGetTexImage(GL_TEXTURE_2D, 0, 0x80E1 /* BGRA */, GL_UNSIGNED_BYTE, back.data());
    // RGB internal format: GL gives alpha back as 255; compare blue, green, red.
    for (size_t i = 0; i < back.size(); i += 4)
      ASSERT_TRUE(back[i] == texture->pixelCopy[i] && back[i + 1] == texture->pixelCopy[i + 1] &&
                  back[i + 2] == texture->pixelCopy[i + 2])
          << "pixel " << i / 4;
    EXPECT_EQ(texture->pixelCopy[0], 50);  // top-left cell: colour 2, stored blue first
    GLint param = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &param);
    EXPECT_EQ(param, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &param);
    EXPECT_EQ(param, GL_REPEAT);
    GLint level1 = 0;
    // Level 1 of a 64 pixel texture is 32 wide; a level that was never defined reports 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(level1, mipmapped ? 32 : 0);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The name is copied first because the struct must not be read after it is freed.
    const GLuint name = texture->glName;
    FreeGeneratedTexture(texture);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
  }
  // GL keeps an error flag until it is read, so one check covers both passes.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GeneratedTextureTest, MissingFileThrowsAndLeavesNothingBound) {
  const std::string path = ::testing::TempDir() + "generated_missing.tex";
  try {
    GenerateTexture(path.c_str(), 64, 3, false);
    FAIL() << "a missing file must throw";
  } catch (const IoError& e) {
    EXPECT_EQ(e.what(), path + ": File not found");
  }
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  FreeGeneratedTexture(nullptr);
}

}  // namespace
