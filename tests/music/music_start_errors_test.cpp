// A music file or output that cannot be played ends the program at start-up under "FMOD" with
// the sound library's own text (in error.txt and on standard error), and the failing step is
// the first one in start-up order.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "audio_files.h"
#include "engine/fatal_error.h"
#include "engine/music/music.h"
#include "engine/timeline/script.h"

using namespace audio_files;

TEST_F(InTempDir, FailuresEndTheProgramWithTheSoundLibrarysText) {
  struct Row {
    const char* name;
    std::function<void()> make;  // the files, made before any music code runs
    const char* file;
    int32_t offset;
    const char* driver;          // the audio driver asked for; null: the dummy one
    std::function<void()> start;
    const char* message;
  };
  const auto good = [] {
    WriteAudio("good.wav", Wav16, 44100, 2, Sine(440, 0.5, 44100, 2, 44100));
  };
  const auto silent = [] { StartMusic(false); };
  const auto withSound = [] { StartMusic(true); };
  const Row rows[] = {
      {"missing file", [] {}, "missing.ogg", 0, nullptr, silent, "File not found"},
      {"text named .ogg", [] { WriteBytes("text.ogg", "just some words\n"); }, "text.ogg", 0,
       nullptr, silent, "Unknown file format"},
      {"packed music opened at 0",
       [] {
         WriteAudio("w.wav", Wav16, 44100, 2, Sine(440, 0.5, 44100, 2, 44100));
         WriteBytes("packed.dat", std::string(4096, 'x') + ReadFile("w.wav"));
       },
       "packed.dat", 0, nullptr, silent, "Unknown file format"},
      {"FLAC cut off within its first 800 ms",
       [] {
         WriteAudio("cut.flac", Flac16, 44100, 2, Sine(440, 0.5, 44100, 2, 88200));
         Truncate("cut.flac", 0.2);
       },
       "cut.flac", 0, nullptr, withSound, "Error loading file"},
      {"negative offset", good, "good.wav", -1, nullptr, silent,
       "An invalid parameter was passed to this function"},
      {"no output device", good, "good.wav", 0, "no-such-driver", withSound,
       "Error initializing output device"},
      {"no output device before a missing file", [] {}, "missing.ogg", 0, "no-such-driver",
       withSound, "Error initializing output device"},
      // The first stream is still playing on its threads when the program ends.
      {"started twice", good, "good.wav", 0, nullptr,
       [] {
         StartMusic(true);
         StartMusic(false);
       },
       "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first"},
      {"virtual output, missing file", [] {}, "missing.ogg", 0, nullptr,
       [] { StartMusicVirtual(); }, "File not found"},
  };
  for (const Row& row : rows) {
    row.make();
    MusicFile = row.file;
    MusicOffset = row.offset;
    MusicEndTime = 0;
    EXPECT_EXIT(
        {
          setenv("SDL_AUDIODRIVER", row.driver ? row.driver : "dummy", 1);
          row.start();
        },
        ::testing::ExitedWithCode(FatalErrorExitCode),
        std::string("copper-lantern: FMOD: ") + row.file + ": " + row.message + "\n")
        << row.name;
    EXPECT_EQ(ReadFile("error.txt"), MusicErrorReport(row.message)) << row.name;
    fs::remove("error.txt");
  }
}
