// dev_loudness.cpp — one pass over the decoded soundtrack.
#include "shell/dev_loudness.h"

#include <algorithm>
#include <cmath>

#include "engine/music/music_errors.h"
#include "engine/music/music_source.h"

// Reads the soundtrack in chunks, adds each frame's squared samples to the step it falls in, then
// turns the sums into RMS values and scales them by the loudest. It touches no shared display
// state, so the coder mode can run it on a worker thread.
std::vector<float> DevLoudness(const std::string& file, int32_t offset, int32_t showEnd,
                               int steps) {
  std::vector<float> loudness;
  if (showEnd <= 0 || steps <= 0) return loudness;
  MusicSource source;
  if (MusicSourceOpen(&source, file.c_str(), offset) != MusicErrorNone) return loudness;
  const int64_t total = int64_t(showEnd) * MusicRate / 1000;
  loudness.assign(size_t(steps), 0.0f);
  constexpr int Chunk = 4096;
  std::vector<float> frames(size_t(Chunk) * MusicChannels);
  std::vector<double> sums(size_t(steps), 0.0);
  std::vector<int64_t> counts(size_t(steps), 0);
  for (int64_t done = 0; done < total;) {
    int n = int(std::min<int64_t>(Chunk, total - done));
    MusicSourceRead(&source, frames.data(), n);
    for (int i = 0; i < n; ++i) {
      // The frame index stays below the total, so the step stays below steps: of 10 frames in 4
      // steps, frame 9 lands in step 3.
      size_t step = size_t((done + i) * steps / total);
      float l = frames[size_t(i) * 2], r = frames[size_t(i) * 2 + 1];
      sums[step] += double(l) * l + double(r) * r;
      ++counts[step];
    }
    done += n;
  }
  MusicSourceClose(&source);
  float top = 0;
  for (size_t s = 0; s < loudness.size(); ++s) {
    // More steps than frames leaves some steps without a count; they stay 0.
    loudness[s] = counts[s] ? float(std::sqrt(sums[s] / double(2 * counts[s]))) : 0.0f;
    top = std::max(top, loudness[s]);
  }
  if (top > 0)
    for (float& value : loudness) value /= top;
  return loudness;
}
