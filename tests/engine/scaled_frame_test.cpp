// Where the chosen-size picture lands on the display: as large as fits, aspect kept, centred.
#include <gtest/gtest.h>

#include "engine/scaled_frame.h"

TEST(ScaledFrame, FitsThePictureWithItsAspectBetweenBars) {
  struct Row { int w, h, dw, dh; ScaledRect rect; };
  const Row rows[] = {
      {640, 480, 1280, 1024, {0, 32, 1280, 960}},   // bars above and below
      {640, 480, 1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
      {640, 480, 640, 480, {0, 0, 640, 480}},        // the same size: no bars
      {1024, 768, 800, 600, {0, 0, 800, 600}},       // smaller displays shrink it
      {800, 600, 1366, 768, {171, 0, 1024, 768}},    // odd leftovers: the extra pixel right
      {64, 1024, 1920, 1080, {926, 0, 67, 1080}},
      {640, 480, 0, 0, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    ScaledRect r = ScaledFrameRect(row.w, row.h, row.dw, row.dh);
    EXPECT_EQ(r.x, row.rect.x) << row.w << "x" << row.h << " on " << row.dw << "x" << row.dh;
    EXPECT_EQ(r.y, row.rect.y) << row.w << "x" << row.h << " on " << row.dw << "x" << row.dh;
    EXPECT_EQ(r.width, row.rect.width) << row.w << "x" << row.h << " on " << row.dw;
    EXPECT_EQ(r.height, row.rect.height) << row.w << "x" << row.h << " on " << row.dw;
  }
}
