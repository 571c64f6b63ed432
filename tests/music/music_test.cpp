// The routines the frame loop calls: the clock with and without a device, the spectrum at the
// frame's position on every output, the stream length as the end of the show, the offset.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "audio_files.h"
#include "engine/music/music.h"
#include "engine/timeline/script.h"
#include "platform/audio.h"

using namespace audio_files;
using namespace std::chrono_literals;

namespace {
using Bins = std::vector<float>;

// The bins start at 7 rather than 0, so a ReadSpectrum that wrote nothing could not pass for
// silence.
Bins ReadBins() {
  Bins bins(SpectrumSize, 7.0f);
  ReadSpectrum(bins.data());
  return bins;
}

// Gives the index of the first largest bin, so an all-equal spectrum yields 0.
int Peak(const Bins& bins) {
  return int(std::max_element(bins.begin(), bins.end()) - bins.begin());
}

float Loudest(const Bins& bins) { return *std::max_element(bins.begin(), bins.end()); }

// A rising sweep from 200 Hz to 15 kHz: each position has its own spectrum, so a spectrum
// taken at the wrong position shows.
std::vector<float> Sweep(int frames) {
  std::vector<float> samples;
  const double pi = std::acos(-1.0);
  double phase = 0;
  for (int i = 0; i < frames; ++i) {
    double hz = 200.0 + (15000.0 - 200.0) * i / frames;
    // The phase is summed step by step because the frequency changes with every frame. Multiplying
    // the current frequency by the elapsed time instead would make the heard pitch rise at twice
    // the intended rate.
    phase += 2 * pi * hz / 44100.0;
    samples.push_back(float(0.8 * std::sin(phase)));
    samples.push_back(float(0.8 * std::sin(phase)));
  }
  return samples;
}

// Sets the globals that the start routines read, so it has to run before them. An endTime of 0 is
// replaced by the stream length at the start, so a test that needs the zero again must call this
// again.
void UseMusic(const char* file, int32_t offset, int32_t endTime) {
  MusicFile = file;
  MusicOffset = offset;
  MusicEndTime = endTime;
}

// Uses the steady clock, which never steps back, so differences between two readings are real
// elapsed time.
int64_t WallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TEST(Music, WithoutAStreamTheClockIsZeroAndTheSpectrumSilent) {
  EnableSpectrum();
  EXPECT_EQ(ReadDemoClock(), 0);
  EXPECT_EQ(ReadBins(), Bins(SpectrumSize, 0.0f));
  EXPECT_EQ(MusicStreamLength(), 0);
  StopMusic();
}

TEST_F(InTempDir, EndTimeZeroBecomesTheStreamLengthAndOthersStay) {
  // 88200 + 441 frames at 44100 Hz last exactly 2010 ms, a length that is not a whole second and
  // so would show rounding.
  WriteAudio("music.wav", Wav16, 44100, 2, Sine(440, 0.5, 44100, 2, 88200 + 441));
  struct Row { int32_t scriptEnd, endTime; };
  // One script end lies before the 2010 ms of the stream and one after it; both must survive the
  // start unchanged.
  const Row rows[] = {{0, 2010}, {1500, 1500}, {9000, 9000}};
  for (const Row& row : rows) {
    UseMusic("music.wav", 0, row.scriptEnd);
    StartMusicVirtual();
    EXPECT_EQ(MusicEndTime, row.endTime) << row.scriptEnd;
    EXPECT_EQ(MusicStreamLength(), 2010);
    StopMusic();
  }
}

TEST_F(InTempDir, SilentOutputClockRunsWithWallTimeAndNeverFalls) {
  WriteAudio("music.wav", Wav16, 44100, 2, Sine(440, 0.5, 44100, 2, 44100));
  UseMusic("music.wav", 0, 0);
  StartMusic(false);
  EXPECT_EQ(MusicEndTime, 1000);
  // Each clock reading is bracketed by two wall readings. The true time between the two clock
  // readings is then at least innerEnd - after and at most outerEnd - before, and the checks add 1
  // ms for rounding to whole milliseconds.
  int64_t before = WallMs();
  int32_t start = ReadDemoClock();
  int64_t after = WallMs();
  EXPECT_LT(start, 100) << "the clock starts with the stream";
  int32_t last = start;
  // Past the 1 s length: the clock keeps counting while the music loops.
  while (WallMs() < after + 1300) {
    int32_t now = ReadDemoClock();
    ASSERT_GE(now, last);
    last = now;
    std::this_thread::sleep_for(1ms);
  }
  int64_t innerEnd = WallMs();
  int32_t end = ReadDemoClock();
  int64_t outerEnd = WallMs();
  EXPECT_GE(end - start, innerEnd - after - 1);
  EXPECT_LE(end - start, outerEnd - before + 1);
  StopMusic();
  EXPECT_EQ(ReadDemoClock(), 0);
}

TEST_F(InTempDir, LiveOutputsShowTheSpectrumTheVirtualOneShowsAtTheSameClock) {
  WriteAudio("music.wav", WavFloat, 44100, 2, Sweep(3 * 44100));
  UseMusic("music.wav", 0, 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (bool enabled : {true, false}) {
    StartMusic(enabled);
    EnableSpectrum();
    // The sound device's clock stands at 0 until its first callback, which a loaded machine
    // may give late: the pace is measured from there.
    for (int64_t until = WallMs() + 2000; ReadDemoClock() == 0 && WallMs() < until;)
      std::this_thread::sleep_for(1ms);
    int64_t wallStart = WallMs();
    int32_t start = ReadDemoClock();
    std::this_thread::sleep_for(400ms);
    int32_t clock = ReadDemoClock();
    int64_t wallTaken = WallMs() - wallStart;
    Bins live = ReadBins();
    StopMusic();
    EXPECT_NEAR(clock - start, wallTaken, wallTaken / 4) << "music " << enabled;
    EXPECT_GT(Loudest(live), 0.3f) << "music " << enabled;

    StartMusicVirtual();
    EnableSpectrum();
    SetVirtualMusicPosition(clock);
    EXPECT_EQ(ReadDemoClock(), clock);
    EXPECT_EQ(ReadBins(), live) << "music " << enabled << " at " << clock << " ms";
    StopMusic();
  }
}

TEST_F(InTempDir, VirtualSpectrumIsTheLast1024FramesBeforeThePosition) {
  // One second of silence, then one second of a full-scale 9 kHz sine; then it loops.
  std::vector<float> samples(2 * 44100, 0.0f);
  std::vector<float> tone = Sine(9000, 1.0, 44100, 2, 44100);
  samples.insert(samples.end(), tone.begin(), tone.end());
  WriteAudio("music.wav", WavFloat, 44100, 2, samples);
  UseMusic("music.wav", 0, 0);
  StartMusicVirtual();
  // Read before EnableSpectrum and checked at the end of the test: it must be all zeros.
  Bins before = ReadBins();
  EnableSpectrum();
  // At 1000 ms the window covers about 976.8 to 1000 ms, all silence; at 1024 it covers 1000.8 to
  // 1024, all tone. The music is 2000 ms long, so 2500 falls on 500 and 3500 on 1500. A position
  // before the start reads as silence.
  struct Row { int32_t ms; bool tone; };
  // 1024 frames are 23.2 ms: the window ends at the position, it does not start there.
  const Row rows[] = {{500, false}, {990, false}, {1000, false}, {1024, true}, {1500, true},
                      {2000, true}, {2500, false}, {3500, true}, {0, false}, {-40, false},
                      {1500, true}};
  Bins first1500;
  for (const Row& row : rows) {
    SetVirtualMusicPosition(row.ms);
    EXPECT_EQ(ReadDemoClock(), row.ms);
    Bins bins = ReadBins();
    if (row.tone) {
      EXPECT_EQ(Peak(bins), 209) << row.ms;
      EXPECT_NEAR(bins[209], 1.0f, 0.01f) << row.ms;
    } else {
      EXPECT_EQ(Loudest(bins), 0.0f) << row.ms;
    }
    // Later passes and going back give the very same numbers.
    if (row.ms % 2000 == 1500) {
      // Three rows qualify: 1500, 3500 and the second 1500, which comes after going back to 0 and
      // -40. The first fills first1500 and the others must match it to the last bit.
      if (first1500.empty()) first1500 = bins;
      EXPECT_EQ(bins, first1500) << row.ms;
    }
  }
  StopMusic();
  EXPECT_EQ(before, Bins(SpectrumSize, 0.0f)) << "analysis is off until switched on";
}

TEST_F(InTempDir, OffsetSkipsWhatPrecedesTheStream) {
  WriteAudio("w.wav", Wav16, 44100, 2, Sine(9000, 0.5, 44100, 2, 44100));
  // The sound starts 4096 bytes into the file, and MusicOffset counts those bytes.
  WriteBytes("packed.dat", std::string(4096, '\x5a') + ReadFile("w.wav"));
  UseMusic("packed.dat", 4096, 0);
  StartMusicVirtual();
  EnableSpectrum();
  // 44100 frames make 1000 ms, so the filler in front adds nothing to the length.
  EXPECT_EQ(MusicEndTime, 1000);
  SetVirtualMusicPosition(500);
  // The result is dropped; the call is there because the spectrum follows the position of the last
  // clock reading.
  ReadDemoClock();
  Bins bins = ReadBins();
  EXPECT_EQ(Peak(bins), 209);
  EXPECT_NEAR(bins[209], 0.5f, 0.01f);
  StopMusic();
}

TEST_F(InTempDir, SeekAndPauseMoveTheClockAndWhatIsHeardTogether) {
  WriteAudio("music.wav", WavFloat, 44100, 2, Sweep(3 * 44100));
  UseMusic("music.wav", 0, 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (bool enabled : {true, false}) {
    // The virtual output supplies the reference spectrum at 2000 ms first; the live output has to
    // reproduce it after a seek.
    StartMusicVirtual();
    EnableSpectrum();
    SetVirtualMusicPosition(2000);
    ReadDemoClock();
    Bins at2000 = ReadBins();
    StopMusic();

    StartMusic(enabled);
    EnableSpectrum();
    // Pausing comes before the seek so the clock can be compared exactly. If it were running, time
    // would pass between the seek and the reading.
    PauseMusic(true);
    SeekMusic(2000);
    EXPECT_EQ(ReadDemoClock(), 2000) << "music " << enabled;
    EXPECT_EQ(ReadBins(), at2000) << "the frames heard at the new position, music " << enabled;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ReadDemoClock(), 2000) << "paused, music " << enabled;

    SeekMusic(500);  // backwards, still paused
    EXPECT_EQ(ReadDemoClock(), 500) << "music " << enabled;
    PauseMusic(false);
    int64_t wallStart = WallMs();
    std::this_thread::sleep_for(200ms);
    int32_t clock = ReadDemoClock();
    int64_t wallTaken = WallMs() - wallStart;
    // The clock has to resume from the position sought while paused, 500, and not from where it
    // stood before. For 200 ms of wall time the tolerance is 55 ms.
    EXPECT_NEAR(clock - 500, wallTaken, wallTaken / 4 + 5) << "music " << enabled;
    StopMusic();
  }
}

TEST(Music, AClockWithoutAStreamRunsInRealTimeOrVirtually) {
  int64_t wallBefore = WallMs();
  StartMusicClock(false);
  int64_t wallStart = WallMs();
  EnableSpectrum();
  std::this_thread::sleep_for(200ms);
  // Wall readings on both sides of each: however long the thread waits between them, the
  // clock lies between.
  int64_t readBefore = WallMs();
  int32_t clock = ReadDemoClock();
  int64_t readAfter = WallMs();
  EXPECT_GE(clock, readBefore - wallStart - 1);
  EXPECT_LE(clock, readAfter - wallBefore + 1);
  EXPECT_EQ(ReadBins(), Bins(SpectrumSize, 0.0f));
  PauseMusic(true);
  SeekMusic(7000);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ReadDemoClock(), 7000);
  StopMusic();

  StartMusicClock(true);
  SetVirtualMusicPosition(1234);
  EXPECT_EQ(ReadDemoClock(), 1234);
  StopMusic();
  EXPECT_EQ(ReadDemoClock(), 0);
}

namespace {
// Atomic because the audio callback raises it on another thread while the test polls it.
std::atomic<int> fills{0};
// Fills both channels of each frame, 2 * frameCount floats in all, with silence and then counts
// the call.
void CountFill(void*, float* frames, int frameCount) {
  std::fill(frames, frames + 2 * frameCount, 0.0f);
  fills.fetch_add(1);
}
}  // namespace

// The program's end leaves the device open for the exit to close: once silenced, no callback
// may run any more (the player it reads is no longer looked after), and a later close still
// works.
TEST(Music, ASilencedDeviceCallsBackNoMoreAndStillCloses) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(PlatformOpenAudio(44100, 2, 1024, CountFill, nullptr));
  PlatformStartAudio();
  // Waits for the first callback for at most 200 * 5 ms, one second, and goes on as soon as it has
  // come.
  for (int wait = 0; wait < 200 && fills.load() == 0; ++wait) std::this_thread::sleep_for(5ms);
  ASSERT_GT(fills.load(), 0);
  PlatformSilenceAudio();
  // Taken only after PlatformSilenceAudio has returned, so a callback that finished later would
  // raise the count and fail the check below.
  const int silencedAt = fills.load();
  std::this_thread::sleep_for(100ms);  // four callbacks' time
  EXPECT_EQ(fills.load(), silencedAt);
  PlatformCloseAudio();
  // Opening the device once more shows that the close after silencing really released it.
  ASSERT_TRUE(PlatformOpenAudio(44100, 2, 1024, CountFill, nullptr));
  PlatformCloseAudio();
}
