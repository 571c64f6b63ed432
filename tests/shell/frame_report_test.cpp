// The report's figures from known frame times.
#include <gtest/gtest.h>

#include "shell/frame_report.h"

TEST(FrameReport, MedianNinetyNinthPercentileAndSlowFrames) {
  std::vector<double> hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(i);  // 1 .. 100 ms
  struct Row { const char* what; std::vector<double> ms; FrameTimeSummary expected; };
  // Expected values are count, median, 99th percentile and slow frames. For 1..100 the median is
  // (50 + 51) / 2 = 50.5 and the percentile is the 99th sorted value. Slow means over two 60 Hz
  // frames, about 33.33 ms, so 34 to 100 count, which makes 67. An empty list gives zeros.
  const Row rows[] = {
      {"none", {}, {0, 0, 0, 0}},
      {"one", {20}, {1, 20, 20, 0}},
      {"odd count, unsorted", {30, 10, 20}, {3, 20, 30, 0}},
      {"even count takes the mean of the middle", {10, 40, 20, 30}, {4, 25, 40, 1}},
      {"just over the budget of two 60 Hz frames", {33.3, 33.4}, {2, 33.35, 33.4, 1}},
      {"a hundred frames", hundred, {100, 50.5, 99, 67}},
  };
  for (const Row& row : rows) {
    FrameTimeSummary s = SummarizeFrameTimes(row.ms);
    EXPECT_EQ(s.frames, row.expected.frames) << row.what;
    EXPECT_DOUBLE_EQ(s.medianMs, row.expected.medianMs) << row.what;
    EXPECT_DOUBLE_EQ(s.p99Ms, row.expected.p99Ms) << row.what;
    EXPECT_EQ(s.slow, row.expected.slow) << row.what;
  }
}
