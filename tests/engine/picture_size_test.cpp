// The picture inside a window or video frame: where it lies, its scale k and capture side S,
// and which GL limit refuses it.
#include "engine/picture_size.h"

#include <gtest/gtest.h>

#include <string>

TEST(PictureSize, LayoutsOfTheSizesThatMatter) {
  // Each row holds the inputs first (outer size and supersampling factor n), then the expected
  // layout. The picture's offset and size are in window pixels, while drawnWidth, k and side
  // already include n.
  struct Row {
    int outerWidth, outerHeight, n;
    int x, y, width, height, drawnWidth;
    double k;
    int side;
  };
  // Above 1024 a side, k is n times the picture's height over 480: 1920x1080 at n 2 gives 1080 /
  // 480 * 2 = 4.5. Up to 1024 the base stays 1, so 800x600 at n 2 expects 2, not 2.5. The side is
  // the smallest power of two that holds drawnWidth, but at least 1024: 1440 needs 2048, 2880
  // needs 4096.
  const Row rows[] = {
      // Up to 1024 a side: the whole window, as always, whatever its shape.
      {640, 480, 1, 0, 0, 640, 480, 640, 1, 1024},
      {1024, 768, 1, 0, 0, 1024, 768, 1024, 1, 1024},
      {160, 120, 1, 0, 0, 160, 120, 160, 1, 1024},
      {1000, 300, 1, 0, 0, 1000, 300, 1000, 1, 1024},
      // Larger: the largest 4:3 picture, centred.
      {1280, 960, 1, 0, 0, 1280, 960, 1280, 2, 2048},
      {1920, 1080, 1, 240, 0, 1440, 1080, 1440, 2.25, 2048},
      {3840, 2160, 1, 480, 0, 2880, 2160, 2880, 4.5, 4096},
      {2048, 1536, 1, 0, 0, 2048, 1536, 2048, 3.2, 2048},
      {1280, 1024, 1, 0, 32, 1280, 960, 1280, 2, 2048},  // taller than 4:3: bars above and below
      {1280, 720, 1, 160, 0, 960, 720, 960, 1.5, 1024},
      // Supersampled: the same picture N times larger.
      {640, 480, 2, 0, 0, 640, 480, 1280, 2, 2048},
      {800, 600, 2, 0, 0, 800, 600, 1600, 2, 2048},
      {1920, 1080, 2, 240, 0, 1440, 1080, 2880, 4.5, 4096},
  };
  for (const Row& row : rows) {
    const PictureLayout p = PictureLayoutFor(row.outerWidth, row.outerHeight, row.n);
    const std::string what = std::to_string(row.outerWidth) + "x" +
                             std::to_string(row.outerHeight) + " x" + std::to_string(row.n);
    EXPECT_EQ(p.x, row.x) << what;
    EXPECT_EQ(p.y, row.y) << what;
    EXPECT_EQ(p.width, row.width) << what;
    EXPECT_EQ(p.height, row.height) << what;
    EXPECT_EQ(p.drawnWidth, row.drawnWidth) << what;
    EXPECT_EQ(p.drawnHeight, row.height * row.n) << what;
    EXPECT_DOUBLE_EQ(p.scale, row.k) << what;
    EXPECT_EQ(p.captureSide, row.side) << what;
    // Both bars and supersampling rule this out: 1280x960 at n 1 qualifies even though k is 2, but
    // 1920x1080 has side bars and 640x480 at n 2 is drawn larger than its window.
    EXPECT_EQ(p.DrawsTheWholeFrame(), row.n == 1 && row.width == row.outerWidth &&
                                          row.height == row.outerHeight)
        << what;
  }
}

TEST(PictureSize, LinesAreRoundKAndAtLeastOnePixel) {
  const double scales[] = {0.2, 1, 1.49, 1.5, 2.25, 4.5};
  // Halves round up, so 4.5 gives 5 where rounding to even would give 4; 0.2 would round to 0 and
  // is raised to 1.
  const int widths[] = {1, 1, 1, 2, 2, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PictureLineWidth(scales[i]), widths[i]) << scales[i];
}

TEST(PictureSize, TheLimitTheDriverLacksIsNamed) {
  // The order is texture side, viewport width, viewport height, renderbuffer side; the rows below
  // lower one kind of limit at a time.
  const PictureLimits llvmpipe = {16384, 16384, 16384, 16384};
  struct Row { int width, height, n; PictureLimits limits; const char* error; };
  // At n 4 the 2880-wide picture is drawn 11520 wide and needs a side of 16384, exactly the limit.
  // The viewport is checked against the outer frame: 3840 exceeds 3000 although the 2880x2160
  // picture would not.
  const Row rows[] = {
      {3840, 2160, 1, llvmpipe, ""},
      {3840, 2160, 4, llvmpipe, ""},
      {3840, 2160, 1, {2048, 16384, 16384, 16384},
       "a 2880x2160 picture needs a 4096-pixel capture texture, above this GL driver's "
       "GL_MAX_TEXTURE_SIZE of 2048"},
      {3840, 2160, 1, {8192, 3000, 3000, 16384},
       "a 3840x2160 frame is larger than this GL driver's GL_MAX_VIEWPORT_DIMS of 3000x3000"},
      {1920, 1080, 1, {8192, 8192, 8192, 1024},
       "a 1440x1080 picture is larger than this GL driver's GL_MAX_RENDERBUFFER_SIZE of 1024"},
      // A frame drawn whole needs no framebuffer object.
      {1280, 960, 1, {8192, 8192, 8192, 0}, ""},
  };
  for (const Row& row : rows) {
    std::string error;
    const bool fits =
        PictureFitsLimits(PictureLayoutFor(row.width, row.height, row.n), row.limits, &error);
    EXPECT_EQ(fits, *row.error == 0) << row.width << "x" << row.height;
    // Compared on success too, so a layout that fits must leave the fresh string untouched.
    EXPECT_EQ(error, row.error);
  }
}

TEST(PictureSize, TheSummaryNamesSizeKAndS) {
  // The factor is left out here and counts as 1, which also drops the "drawn" part from the text.
  EXPECT_EQ(PictureSummary(PictureLayoutFor(640, 480)),
            "size 640x480 (picture 640x480, k 1, S 1024)");
  EXPECT_EQ(PictureSummary(PictureLayoutFor(1920, 1080, 2)),
            "size 1920x1080 (picture 1440x1080 drawn 2x, k 4.5, S 4096)");
}
