// Texture objects: the pixel copy, the alpha operations, what GL holds after each upload, and
// the fatal report for pictures that cannot be decoded.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/fatal_error.h"
#include "engine/io_error.h"
#include "engine/window.h"
#include "hwl_fixture.h"
#include "image/texture.h"
#include "platform/platform.h"

using namespace hwltest;

namespace {
// Read-backs ask for blue first and alpha last, the order the pixel copy uses, so bytes from GL
// and bytes from image.pixels can be compared index by index.
constexpr GLenum Bgra = 0x80E1;

// Width x height pixels with distinct bytes, followed by guard bytes that must never change.
struct PixelBlock {
  // The struct owns its bytes, so copying a PixelBlock gives an independent snapshot; the tests
  // take one before each operation.
  int width, height;
  Bytes bytes;
  // The eight bytes past width * height * 4 are the guard. They also keep a 0 x 0 block from
  // having an empty buffer.
  PixelBlock(int w, int h) : width(w), height(h), bytes(size_t(w * h * 4 + 8)) {
    // Seven is odd, so the values repeat only after 256 bytes, more than the largest block here
    // needs. Pixel 0 gets 3, 10, 17, 24 and pixel 1 starts at 31.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
  }
  // The image points into this block's bytes, so writes through it show up in At and Guard, and
  // the block must outlive it.
  TextureImage Image() { return TextureImage{width, height, 4, bytes.data()}; }
  uint8_t At(int pixel, int channel) const { return bytes[size_t(pixel * 4 + channel)]; }
  Bytes Guard() const { return Bytes(bytes.end() - 8, bytes.end()); }
};

// The count must cover the whole of level 0, because GL writes the full level into the buffer. The
// call ends with texture 0 bound, so check a binding before calling it.
Bytes TextureBytes(uint32_t name, int count) {
  Bytes read(size_t(count * 4));
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexImage(GL_TEXTURE_2D, 0, Bgra, GL_UNSIGNED_BYTE, read.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return read;
}

// Starting from -1 keeps a query that wrote nothing apart from 0, which means that no texture is
// bound.
GLint Bound() {
  GLint name = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return name;
}

struct Texture : ::testing::Test {
  ScratchDir dir{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  void SetUp() override {
    PlatformUseOffscreen();
    // A fatal failure in SetUp makes gtest skip the test body, so no GL call there runs without a
    // window.
    ASSERT_TRUE(CreateGLWindow("t", 640, 480, 32, false));
  }
  void TearDown() override { DestroyGLWindow(); }
};
}  // namespace

TEST(TextureAlpha, SetAlphaChangesExactlyTheAlphaBytesOfThePicture) {
  // The alpha bytes start as 24, 52, 80, 108, 136 and 164. None equals a value tried here, so a
  // skipped pixel is noticed.
  for (uint8_t alpha : {0, 255, 17}) {
    PixelBlock block(3, 2);
    const PixelBlock before = block;
    const Bytes guard = block.Guard();
    SetAlpha(block.Image(), alpha);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(block.At(i, 3), alpha);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(block.At(i, c), before.At(i, c));
    }
    EXPECT_EQ(block.Guard(), guard);
  }
}

TEST(TextureAlpha, CopyAlphaTakesTheSourceBlue) {
  struct Row { const char* what; int tw, th, sw, sh; int copied; };
  const Row rows[] = {
      {"same size", 2, 2, 2, 2, 4},
      {"smaller source: only the pixels both have", 4, 2, 3, 1, 3},
      {"larger source", 2, 1, 4, 4, 2},
      {"empty source", 2, 2, 0, 0, 0},
  };
  for (const Row& row : rows) {
    PixelBlock target(row.tw, row.th), source(row.sw, row.sh);
    // Both blocks are filled with the same pattern, so the source is changed to tell them apart:
    // its first blue goes from 3 to 89, while the target's first alpha is 24.
    for (auto& b : source.bytes) b = uint8_t(b ^ 0x5A);
    const PixelBlock before = target;
    const Bytes guard = target.Guard();
    CopyAlpha(target.Image(), source.Image());
    for (int i = 0; i < row.tw * row.th; ++i) {
      // Pixels pair up by their position in memory, not by row and column. A 4 x 2 target with a 3
      // x 1 source takes pixels 0 to 2 and keeps its own alpha in 3 to 7.
      const uint8_t want = i < row.copied ? source.At(i, 0) : before.At(i, 3);
      EXPECT_EQ(target.At(i, 3), want) << row.what << " pixel " << i;
      for (int c = 0; c < 3; ++c) EXPECT_EQ(target.At(i, c), before.At(i, c)) << row.what;
    }
    EXPECT_EQ(target.Guard(), guard) << row.what;
  }
}

TEST(TextureAlpha, CopyAlphaOntoItselfMakesAlphaTheBlueChannel) {
  PixelBlock block(4, 3);
  const PixelBlock before = block;
  // Source and target share memory here. Only alpha is written and only blue is read, so no pixel
  // disturbs another: pixel 0 has blue 3, and its alpha goes from 24 to 3.
  CopyAlpha(block.Image(), block.Image());
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(block.At(i, 3), before.At(i, 0));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(block.At(i, c), before.At(i, c));
  }
}

TEST_F(Texture, LoadKeepsTheDecodedCopyAndLeavesTheTextureBound) {
  struct Row { const char* what; Bytes file; int components; bool mipmapped; };
  const Row rows[] = {
      {"grey becomes blue = green = red", WorkedExampleFile(), 4, false},
      {"colour", GreyishColourFile(), 3, true},
  };
  for (const Row& row : rows) {
    const std::string file = dir.File("p.hwl", row.file);
    TextureObject* texture = LoadTexture(file.c_str(), row.components, row.mipmapped);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->image.width, 2);
    EXPECT_EQ(texture->image.height, 2);
    EXPECT_EQ(texture->image.components, row.components);
    EXPECT_EQ(texture->mipmapped, row.mipmapped);
    EXPECT_EQ(texture->header.bitsPerPixel, row.file[7]);
    // The copy has four bytes per pixel even in the row that asks for 3 components, so 2 x 2
    // pixels are 16 bytes in both rows.
    const Bytes copy(texture->image.pixels, texture->image.pixels + 16);
    EXPECT_EQ(copy, (Bytes{10, 10, 10, 0, 20, 20, 20, 0, 30, 30, 30, 0, 40, 40, 40, 0}))
        << row.what;
    EXPECT_NE(texture->glName, 0u);
    EXPECT_EQ(Bound(), GLint(texture->glName)) << row.what;
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, format = 0;
    // These queries read whichever texture is bound, so they depend on the load having left its
    // own bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_REPEAT);
    EXPECT_EQ(format, row.components) << row.what;  // a component count stays one
    if (row.mipmapped) {
      GLint lastWidth = 0;
      // Level 1 of a 2 x 2 picture is 1 x 1; a level that was never made would report width 0.
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &lastWidth);
      EXPECT_EQ(lastWidth, 1) << "mipmap chain";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    FreeTexture(texture);
  }
}

TEST_F(Texture, OwnAlphaUploadsUnderANewNameAndLeavesNothingBound) {
  const std::string file = dir.File("p.hwl", WorkedExampleFile());
  TextureObject* texture = LoadTexture(file.c_str(), 4, false);
  EXPECT_EQ(TextureBytes(texture->glName, 4)[3], 0) << "alpha right after loading";
  const uint32_t first = texture->glName;
  SetAlpha(texture->image, 255);
  // This replaces every 255 just set with the pixel's blue, which is why the upload below ends in
  // 10, 20, 30 and 40.
  CopyAlpha(texture->image, texture->image);
  UploadTexture(texture);
  EXPECT_EQ(Bound(), 0);
  EXPECT_TRUE(glIsTexture(texture->glName));
  // GL may hand a deleted name out again, so the old name can be tested only when the new one
  // differs.
  if (texture->glName != first) {
    EXPECT_FALSE(glIsTexture(first)) << "old name deleted";
  }
  EXPECT_EQ(TextureBytes(texture->glName, 4),
            (Bytes{10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30, 40, 40, 40, 40}));
  // The name is kept aside because the object cannot be read once it is freed.
  const uint32_t name = texture->glName;
  FreeTexture(texture);
  EXPECT_FALSE(glIsTexture(name));
  FreeTexture(nullptr);
}

TEST_F(Texture, MaskFreedAfterCopyLeavesThePictureItsAlpha) {
  const Bytes colour = GreyishColourFile();
  // The mask: the grey example with another approximation (a different blue channel).
  Bytes mask = WorkedExampleFile();
  mask[mask.size() - 3] = 0x7F;  // the approximation coefficient 255 becomes 127
  TextureObject* picture = LoadTexture(dir.File("p.hwl", colour).c_str(), 4, false);
  TextureObject* maskTexture = LoadTexture(dir.File("m.hwl", mask).c_str(), 4, false);
  SetAlpha(picture->image, 255);
  CopyAlpha(picture->image, maskTexture->image);
  UploadTexture(picture);
  // The mask's pixels are copied out before the mask is freed, since the checks below still need
  // them.
  const Bytes maskPixels(maskTexture->image.pixels, maskTexture->image.pixels + 16);
  FreeTexture(maskTexture);
  const Bytes uploaded = TextureBytes(picture->glName, 4);
  for (int i = 0; i < 4; ++i) {
    // The first check reads what GL holds, the second the picture's own copy; both must keep the
    // alpha without the mask.
    EXPECT_EQ(uploaded[i * 4 + 3], maskPixels[i * 4]) << i;
    EXPECT_EQ(picture->image.pixels[i * 4 + 3], maskPixels[i * 4]) << i;
  }
  FreeTexture(picture);
}

TEST_F(Texture, MissingFileRaisesTheDataFileError) {
  try {
    LoadTexture((dir.path / "none.hwl").c_str(), 4, false);
    ADD_FAILURE() << "loaded a missing file";
  } catch (const IoError& error) {
    EXPECT_EQ(error.what(), (dir.path / "none.hwl").string() + ": File not found");
  }
}
