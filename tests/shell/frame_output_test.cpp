// The supersampled frame's shrink: every output pixel the rounded mean of its block, each
// channel on its own.
#include "shell/frame_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(FrameOutput, ShrinkByAreaAveragesEachBlockChannelByChannel) {
  // A 6 x 2 picture shrunk by 2 to 3 x 1.
  const std::vector<uint32_t> source = {
      0x00000000, 0x00000002, 0xFFFFFFFF, 0xFFFFFFFF, 0x10203040, 0x10203040,
      0x00000001, 0x00000001, 0xFFFFFFFF, 0x00FFFFFF, 0x10203040, 0x30405060,
  };
  std::vector<uint32_t> target(3, 0xDEADBEEF);
  ShrinkByArea(source.data(), 6, 2, 2, target.data());
  EXPECT_EQ(target[0], 0x00000001u);  // (0 + 2 + 1 + 1) / 4 = 1
  EXPECT_EQ(target[1], 0xBFFFFFFFu);  // alpha (3 * 255 + 0) / 4 = 191.25: 191
  EXPECT_EQ(target[2], 0x18283848u);  // (3 * 0x10 + 0x30) / 4 = 0x18, and so on
}

TEST(FrameOutput, ShrinkByAreaKeepsRowsApartAtLargerFactors) {
  // 3 x 3 blocks of a 3-row, 6-column picture: the left block all 9, the right block 0 ... 8.
  std::vector<uint32_t> source(18);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) source[y * 6 + x] = x < 3 ? 9u : uint32_t(y * 3 + (x - 3));
  std::vector<uint32_t> target(2);
  ShrinkByArea(source.data(), 6, 3, 3, target.data());
  EXPECT_EQ(target[0], 9u);
  EXPECT_EQ(target[1], 4u);  // 36 / 9
}
