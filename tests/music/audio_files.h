// audio_files.h — small sound files the music tests make for themselves in their scratch
// folder (tests/support/temp_dir.h).
#pragma once
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace audio_files {
namespace fs = std::filesystem;

constexpr int WavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int Wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int Flac16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int OggVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int Mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// What error.txt holds after the soundtrack's fatal error with this message.
inline std::string MusicErrorReport(const std::string& message) {
  return "Sorry, but the following module had something to say:\r\n\r\nFMOD\r\n" + message +
         "\r\n";
}

// Interleaved frames: Channels samples each.
inline void WriteAudio(const fs::path& path, int format, int rate, int channels,
                       const std::vector<float>& samples) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  sf_writef_float(file, samples.data(), sf_count_t(samples.size() / size_t(channels)));
  sf_close(file);
}

// The same sine of Hz at Amplitude on every channel.
inline std::vector<float> Sine(double hz, double amplitude, int rate, int channels, int frames) {
  std::vector<float> samples(size_t(frames) * size_t(channels));
  const double pi = std::acos(-1.0);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[size_t(i) * size_t(channels) + size_t(c)] =
          float(amplitude * std::sin(2.0 * pi * hz * i / rate));
  return samples;
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps the first Fraction of a file's bytes.
inline void Truncate(const fs::path& path, double fraction) {
  std::string bytes = ReadFile(path);
  WriteBytes(path, bytes.substr(0, size_t(double(bytes.size()) * fraction)));
}

}  // namespace audio_files
