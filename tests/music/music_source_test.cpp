// The source turns any readable file into the same endless 44100 Hz stereo stream: these
// check which files open with which error, that every format and layout comes out at the right
// pitch, and that offset, looping, rewinding and broken files keep frames where they belong.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audio_files.h"
#include "engine/music/music_errors.h"
#include "engine/music/music_source.h"
#include "engine/music/music_spectrum.h"

using namespace audio_files;

namespace {
// A frame is a left and a right sample, so 2500 frames come back as 5000 floats.
std::vector<float> Read(MusicSource* source, int frames) {
  std::vector<float> out(size_t(frames) * 2);
  MusicSourceRead(source, out.data(), frames);
  return out;
}

// The loudest bin of the spectrum of frames First .. First+1023 of Stream.
std::pair<int, float> Peak(const std::vector<float>& stream, int first) {
  // The stream must hold at least 1024 frames from first on, because the spectrum reads straight
  // from its memory.
  MusicSpectrum spectrum;
  EXPECT_TRUE(MusicSpectrumCreate(&spectrum));
  float bins[SpectrumBins];
  MusicSpectrumCompute(&spectrum, stream.data() + 2 * first, bins);
  MusicSpectrumFree(&spectrum);
  int k = int(std::max_element(bins, bins + SpectrumBins) - bins);
  return {k, bins[k]};
}

float Loudest(const std::vector<float>& stream, int first, int last) {
  float most = 0;
  // Covers both channels of frames first up to but not including last; an empty range gives 0.
  for (int i = 2 * first; i < 2 * last; ++i) most = std::max(most, std::abs(stream[size_t(i)]));
  return most;
}
}  // namespace

TEST(MusicErrorText, GivesTheTableTextAndUnknownOutsideIt) {
  struct Row { int code; const char* text; };
  const Row rows[] = {
      {0, "No errors"},
      {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first"},
      {3, "Error initializing output device"},
      {9, "File not found"},
      {10, "Unknown file format"},
      {11, "Error loading file"},
      {18, "Required Mediaplayer codec is not installed"},
      {19, "Unknown error"},
      {-1, "Unknown error"},
  };
  // Compares the characters, not the pointers. Codes 19 and -1 check both sides of the table.
  for (const Row& row : rows) EXPECT_STREQ(MusicErrorText(row.code), row.text) << row.code;
}

TEST_F(InTempDir, OpenReportsWhyAFileCannotBePlayed) {
  const std::vector<float> tone = Sine(440, 0.5, 44100, 2, 4410);
  struct Row {
    const char* name;
    // Runs inside the loop, not while the table is built, so each row makes its file after the
    // previous row's has been removed.
    std::function<void()> make;  // writes music.x
    int64_t offset;
    int code;
  };
  const Row rows[] = {
      {"missing", [] {}, 0, MusicErrorFileNotFound},
      {"a folder", [] { fs::create_directory("music.x"); }, 0, MusicErrorFileNotFound},
      {"text named like audio", [] { WriteBytes("music.x", "not a sound at all\n"); }, 0,
       MusicErrorFileFormat},
      {"empty", [] { WriteBytes("music.x", ""); }, 0, MusicErrorFileFormat},
      {"junk before the stream, no offset",
       [&] {
         // A valid WAV pushed back by 4096 bytes: opened at offset 0, the reader meets only the
         // filler. The offset test below opens the same layout at 4096 and succeeds.
         WriteAudio("w.wav", Wav16, 44100, 2, tone);
         WriteBytes("music.x", std::string(4096, 'x') + ReadFile("w.wav"));
       },
       0, MusicErrorFileFormat},
      {"negative offset", [&] { WriteAudio("music.x", Wav16, 44100, 2, tone); }, -1,
       MusicErrorInvalidParam},
      {"offset past the end", [&] { WriteAudio("music.x", Wav16, 44100, 2, tone); }, 1 << 20,
       MusicErrorFileFormat},
      {"no frames", [] { WriteAudio("music.x", Wav16, 44100, 2, {}); }, 0, MusicErrorFileBad},
      {"Ogg cut off so its length is unknown",
       [&] {
         // Ogg keeps no total length in its headers; it is worked out from the last page, which
         // the cut removes.
         WriteAudio("music.x", OggVorbis, 44100, 2, Sine(440, 0.5, 44100, 2, 88200));
         Truncate("music.x", 0.5);
       },
       0, MusicErrorFileBad},
  };
  for (const Row& row : rows) {
    // Removes a folder as well as a file, which the row after "a folder" needs, and accepts that
    // nothing is there.
    fs::remove_all("music.x");
    row.make();
    MusicSource source;
    EXPECT_EQ(MusicSourceOpen(&source, "music.x", row.offset), row.code) << row.name;
    EXPECT_EQ(source.fd, -1) << row.name << ": a failed open leaves nothing open";
    // Closing after a failed open must be allowed, and each row does it.
    MusicSourceClose(&source);
  }
}

TEST_F(InTempDir, EveryFormatAndLayoutPlaysAtTheRightPitchAndLength) {
  // 9 kHz lands in bin 209 at 44100 Hz whatever the file's own rate.
  struct Row { const char* name; int format, rate, channels; float level; };
  const Row rows[] = {
      {"WAV 16-bit stereo", Wav16, 44100, 2, 0.02f},
      {"WAV mono", Wav16, 44100, 1, 0.02f},
      {"FLAC", Flac16, 44100, 2, 0.02f},
      {"Ogg Vorbis", OggVorbis, 44100, 2, 0.1f},
      {"MP3", Mp3, 44100, 2, 0.1f},
      {"WAV float at 22050 Hz", WavFloat, 22050, 2, 0.05f},
      {"FLAC mono at 48000 Hz", Flac16, 48000, 1, 0.05f},
      {"WAV with four channels", WavFloat, 44100, 4, 0.02f},
  };
  for (const Row& row : rows) {
    // One and a half seconds at the file's own rate, such as 33075 frames at 22050 Hz, so each row
    // expects 1500 ms.
    WriteAudio("music.x", row.format, row.rate, row.channels,
               Sine(9000, 0.5, row.rate, row.channels, row.rate * 3 / 2));
    MusicSource source;
    ASSERT_EQ(MusicSourceOpen(&source, "music.x", 0), MusicErrorNone) << row.name;
    EXPECT_EQ(MusicSourceLengthMs(&source), 1500) << row.name;
    std::vector<float> first = Read(&source, 44100);
    // The window starts half a second in. A bin is 44100 / 1024, about 43.07 Hz, and 9000 / 43.07
    // rounds to 209. Without rate conversion the 22050 Hz file would peak near bin 418 and the
    // 48000 Hz file near 192.
    auto [bin, level] = Peak(first, 22050);
    EXPECT_EQ(bin, 209) << row.name;
    EXPECT_NEAR(level, 0.5f, row.level) << row.name;
    EXPECT_EQ(source.error, MusicErrorNone) << row.name;
    // A rewound stream reads exactly as it did the first time.
    MusicSourceRewind(&source);
    // The comparison is exact, so anything a decoder or rate converter carried over from the first
    // read would show.
    EXPECT_EQ(Read(&source, 44100), first) << row.name;
    MusicSourceClose(&source);
  }
}

TEST_F(InTempDir, StreamStartsAtTheOffsetAndLoopsAtTheEnd) {
  std::vector<float> ramp;
  for (int i = 0; i < 1000; ++i) {
    // Each frame names its place, and the opposite signs reveal swapped channels: frame 250 is
    // 0.25 and -0.25.
    ramp.push_back(float(i) / 1000);
    ramp.push_back(-float(i) / 1000);
  }
  WriteAudio("w.wav", WavFloat, 44100, 2, ramp);
  // The filler is exactly as long as the offset used below, and the trailing bytes must not be
  // heard between two passes.
  WriteBytes("music.x", std::string(4096, 'x') + ReadFile("w.wav") + "trailing bytes");
  MusicSource source;
  ASSERT_EQ(MusicSourceOpen(&source, "music.x", 4096), MusicErrorNone);
  std::vector<float> expected;
  for (int pass = 0; pass < 3; ++pass) expected.insert(expected.end(), ramp.begin(), ramp.end());
  // Two full passes and half of a third: frame 1000 is the ramp's frame 0 again, and the last one,
  // 2499, is its frame 499.
  expected.resize(2 * 2500);
  EXPECT_EQ(Read(&source, 2500), expected);
  MusicSourceClose(&source);
}

TEST_F(InTempDir, BrokenOffStreamPlaysSilenceToItsAnnouncedEndThenLoops) {
  // FLAC fails to decode past the cut; MP3 simply ends early. Both announce 2 s.
  struct Row { const char* name; int format; };
  const Row rows[] = {{"FLAC", Flac16}, {"MP3", Mp3}};
  for (const Row& row : rows) {
    WriteAudio("music.x", row.format, 44100, 2, Sine(1000, 0.5, 44100, 2, 88200));
    // Half the bytes leave roughly the first of the two seconds; the header at the front still
    // announces both.
    Truncate("music.x", 0.5);
    MusicSource source;
    ASSERT_EQ(MusicSourceOpen(&source, "music.x", 0), MusicErrorNone) << row.name;
    EXPECT_EQ(MusicSourceLengthMs(&source), 2000) << row.name;
    // One whole announced pass of 88200 frames, then the first half second of the next.
    std::vector<float> stream = Read(&source, 88200 + 22050);
    EXPECT_GT(Loudest(stream, 0, 22050), 0.4f) << row.name;
    // Only the last half second must be silent, which stays well clear of the cut, whose exact
    // frame depends on the format.
    EXPECT_EQ(Loudest(stream, 66150, 88200), 0.0f) << row.name;
    EXPECT_GT(Loudest(stream, 88200, 88200 + 22050), 0.4f) << row.name << ": the next pass";
    // The error stays recorded even though the stream has gone on into the next pass.
    EXPECT_EQ(source.error, MusicErrorFileBad) << row.name;
    MusicSourceClose(&source);
  }
}
