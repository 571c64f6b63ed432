// A soundtrack plays to its end with music in every frame, or the program ends where the
// music cannot go on, under "FMOD" with the sound layer's text in error.txt and on standard
// error: a stream that breaks off is never played on as silence.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio_files.h"
#include "engine/fatal_error.h"
#include "engine/music/music.h"
#include "engine/timeline/script.h"

using namespace audio_files;

namespace {
// Exit code of a run that heard silence where the file has music.
constexpr int HeardSilence = 3;

// A 3 s 440 Hz tone at half scale as ffmpeg writes it with Codec (and its options); Filter,
// when given, is applied to the tone before encoding.
void MakeWithFfmpeg(const std::string& path, const std::string& codec, const std::string& filter) {
  std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi "
      "-i 'aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=3' " +
      (filter.empty() ? std::string() : "-af \"" + filter + "\" ") + "-ac 2 " + codec + " " +
      path;
  ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg with this encoder is needed: " << command;
}

// Opus in Ogg as ffmpeg's libopus encoder writes it at 128 kbit/s.
void MakeOpus(const std::string& path, const std::string& filter) {
  MakeWithFfmpeg(path, "-c:a libopus -b:a 128k", filter);
}

// True when reading the file straight through with libsndfile comes up short before the end
// it announces: what the rows of ffmpeg's Opus pages and of MP3's estimated length show.
bool ReadsShortBeforeTheEnd(const std::string& path) {
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  std::vector<float> chunk(size_t(1024) * size_t(info.channels));
  sf_count_t done = 0;
  bool shortRead = false;
  while (done < info.frames && !shortRead) {
    sf_count_t want = std::min<sf_count_t>(1024, info.frames - done);
    sf_count_t got = sf_readf_float(file, chunk.data(), want);
    shortRead = got < want;
    done += got;
  }
  sf_close(file);
  return shortRead;
}

float Loudest() {
  std::vector<float> bins(SpectrumSize);
  ReadSpectrum(bins.data());
  return *std::max_element(bins.begin(), bins.end());
}

// Plays the whole stream once the way the frame loop does, frame by frame, and ends the
// process: 0 at the end, HeardSilence when a frame's spectrum has no music, or whatever a
// failure ends it with.
[[noreturn]] void PlayToTheEnd(bool live) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (live) {
    StartMusic(false);
  } else {
    StartMusicVirtual();
  }
  EnableSpectrum();
  const int32_t length = MusicStreamLength();
  for (int32_t ms = 0; ms < length; ms += 1000 / 60) {
    if (live) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 60));
    } else {
      SetVirtualMusicPosition(ms);
    }
    int32_t clock = ReadDemoClock();
    if (clock >= length) break;
    // The first window still reaches back before the stream's start.
    if (clock > 50 && Loudest() < 0.1f) std::_Exit(HeardSilence);
  }
  std::_Exit(0);
}
}  // namespace

TEST_F(InTempDir, EachSoundtrackPlaysToItsEndOrFailsWithTheSoundLibrarysText) {
  const std::vector<float> tone = Sine(440, 0.5, 44100, 2, 88200);
  struct Row {
    const char* name;
    std::function<void()> make;  // writes File
    const char* file;
    bool live;                   // on the silent output in real time, else the virtual one
    const char* message;         // null: plays to its end
  };
  const Row rows[] = {
      {"WAV", [&] { WriteAudio("music.wav", Wav16, 44100, 2, tone); }, "music.wav", false,
       nullptr},
      {"FLAC", [&] { WriteAudio("music.flac", Flac16, 44100, 2, tone); }, "music.flac", false,
       nullptr},
      {"Ogg Vorbis", [&] { WriteAudio("music.ogg", OggVorbis, 44100, 2, tone); }, "music.ogg",
       false, nullptr},
      {"MP3", [&] { WriteAudio("music.mp3", Mp3, 44100, 2, tone); }, "music.mp3", false,
       nullptr},
      {"Opus", [] { MakeOpus("music.opus", ""); }, "music.opus", false, nullptr},
      // Without a length header libsndfile estimates the length, a few ms past the stream.
      {"MP3 without a length header",
       [] {
         MakeWithFfmpeg("music.mp3", "-c:a libmp3lame -b:a 128k -write_xing 0", "");
         ASSERT_TRUE(ReadsShortBeforeTheEnd("music.mp3"));
       },
       "music.mp3", false, nullptr},
      // A timestamp step in ffmpeg's input gives a page whose granule position runs ahead and
      // a next page that falls short of its packets; libsndfile's reader stops there.
      {"Opus with a page short of its packets",
       [] {
         MakeOpus("music.opus", "asetpts='PTS+448*between(T,0.5,1.5)'");
         ASSERT_TRUE(ReadsShortBeforeTheEnd("music.opus"));
       },
       "music.opus", false, nullptr},
      {"the same, live",
       [] { MakeOpus("music.opus", "asetpts='PTS+448*between(T,0.5,1.5)'"); }, "music.opus",
       true, nullptr},
      {"FLAC cut off after its first 800 ms",
       [&] {
         WriteAudio("music.flac", Flac16, 44100, 2, tone);
         Truncate("music.flac", 0.6);
       },
       "music.flac", false, "Error loading file"},
      {"the same, live",
       [&] {
         WriteAudio("music.flac", Flac16, 44100, 2, tone);
         Truncate("music.flac", 0.6);
       },
       "music.flac", true, "Error loading file"},
      {"MP3 cut off after its first 800 ms",
       [&] {
         WriteAudio("music.mp3", Mp3, 44100, 2, tone);
         Truncate("music.mp3", 0.6);
       },
       "music.mp3", false, "Error loading file"},
  };
  for (const Row& row : rows) {
    row.make();
    if (HasFatalFailure()) return;
    MusicFile = row.file;
    MusicOffset = 0;
    MusicEndTime = 0;
    if (!row.message) {
      EXPECT_EXIT(PlayToTheEnd(row.live), ::testing::ExitedWithCode(0), "") << row.name;
      EXPECT_FALSE(fs::exists("error.txt")) << row.name;
      continue;
    }
    EXPECT_EXIT(PlayToTheEnd(row.live), ::testing::ExitedWithCode(FatalErrorExitCode),
                std::string("copper-lantern: FMOD: ") + row.file + ": " + row.message + "\n")
        << row.name;
    EXPECT_EQ(ReadFile("error.txt"), MusicErrorReport(row.message)) << row.name;
    fs::remove("error.txt");
  }
}
