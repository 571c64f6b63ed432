// Frames are asked for by their number since the start; the ring must hand back exactly the
// frames it still holds and silence for everything else, across wrap-arounds and long writes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/music/music_ring.h"

namespace {
// Frame f is (f, -f), so every copied frame names itself.
std::vector<float> Frames(int64_t first, int64_t count) {
  std::vector<float> out;
  for (int64_t f = first; f < first + count; ++f) {
    out.push_back(float(f));
    out.push_back(-float(f));
  }
  return out;
}
}  // namespace

TEST(MusicRing, HoldsTheNewestFramesAndSilenceElsewhere) {
  struct Row { const char* name; std::vector<int64_t> writes; };
  const Row rows[] = {
      {"small writes across the wrap", {3, 5, 7, 2, 6}},
      {"one write longer than the ring", {21}},
      {"not yet full", {5}},
  };
  constexpr int64_t Capacity = 8;
  for (const Row& row : rows) {
    MusicRing ring;
    MusicRingCreate(&ring, Capacity);
    int64_t total = 0;
    for (int64_t count : row.writes) {
      MusicRingWrite(&ring, Frames(total, count).data(), count);
      total += count;
    }
    int64_t oldest = std::max<int64_t>(0, total - Capacity);
    EXPECT_EQ(MusicRingOldest(&ring), oldest) << row.name;
    for (int64_t first = -3; first < total + 3; ++first) {
      std::vector<float> got(2 * 4, 99.0f);
      MusicRingCopy(&ring, first, 4, got.data());
      for (int64_t i = 0; i < 4; ++i) {
        int64_t f = first + i;
        float want = f >= oldest && f < total ? float(f) : 0.0f;
        EXPECT_EQ(got[size_t(2 * i)], want) << row.name << " frame " << f;
        EXPECT_EQ(got[size_t(2 * i + 1)], -want) << row.name << " frame " << f;
      }
    }
    MusicRingFree(&ring);
  }
}
