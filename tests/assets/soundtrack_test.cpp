// Tests of the committed soundtrack: it opens with the production's sound layer and lasts as
// long as the schedule, never clips, has the shape the scenes follow, and its hi-hat drives
// the analyser's bin 213 over Scene 11's threshold on the off-beats of the climax, while the
// intro stays below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/music/music.h"
#include "engine/timeline/script.h"
#include "tools/synth/sound_file.h"

namespace {

const std::string kSoundtrack = std::string(CL_SOURCE_DIR) + "/demo/copperlantern.ogg";
constexpr double kLengthMs = 101700;
constexpr double kBeatMs = 472.4, kFirstBeatMs = 47;  // beat k at 47 + 472.4 k ms
constexpr int kFlareBin = 213;
constexpr float kFlareThreshold = 0.013f;  // Scene 11: Spectrum[213] * 100 >= 1.3
constexpr int kIntroFrom = 1000, kIntroTo = 28391;
constexpr int kClimaxFrom = 67127, kClimaxTo = 93582;

double Rms(const StereoBuffer& b, int rate, double fromMs, double toMs) {
  size_t a = static_cast<size_t>(fromMs * rate / 1000), e = static_cast<size_t>(toMs * rate / 1000);
  double sum = 0;
  for (size_t i = a; i < e; ++i) {
    double m = 0.5 * (b.left[i] + b.right[i]);
    sum += m * m;
  }
  return 10.0 * std::log10(sum / (e - a) + 1e-30);
}

double Peak(const StereoBuffer& b, size_t from, size_t to) {
  double p = 0;
  for (size_t i = from; i < to; ++i)
    p = std::max(p, static_cast<double>(std::max(std::fabs(b.left[i]), std::fabs(b.right[i]))));
  return p;
}

class Soundtrack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string e = SoundRead(kSoundtrack, sound_, rate_);
    ASSERT_EQ(e, "");
  }
  static StereoBuffer sound_;
  static int rate_;
};
StereoBuffer Soundtrack::sound_;
int Soundtrack::rate_ = 0;

TEST_F(Soundtrack, LengthRateAndPeak) {
  EXPECT_EQ(rate_, 44100);
  EXPECT_NEAR(sound_.left.size() * 1000.0 / rate_, kLengthMs, 200.0);
  EXPECT_LE(20.0 * std::log10(Peak(sound_, 0, sound_.left.size())), -1.0);
}

TEST_F(Soundtrack, StartsAndEndsInSilence) {
  size_t n = sound_.left.size(), ms = rate_ / 1000;
  EXPECT_LT(Peak(sound_, 0, 2 * ms), 0.001);
  EXPECT_LT(Peak(sound_, n - 10 * ms, n), 0.001);
}

// A quiet intro and a calm middle, a break at the flash, the climax loudest.
TEST_F(Soundtrack, FollowsTheShapeOfTheShow) {
  double climax = Rms(sound_, rate_, kClimaxFrom, kClimaxTo);
  struct Case {
    const char* part;
    double from, to, belowClimaxDb;
  } cases[] = {{"intro", 1000, 15000, 6},      {"calm section", 28391, 37837, 5},
               {"end of the break", 66700, 67100, 5}, {"last second", 100700, 101700, 10}};
  for (const Case& c : cases)
    EXPECT_LE(Rms(sound_, rate_, c.from, c.to), climax - c.belowClimaxDb) << c.part;
  EXPECT_GT(climax, -16.0);
  EXPECT_GT(Rms(sound_, rate_, 37837, 56735), climax - 3.0) << "the driving part";
}

// Plays the file through the production's sound layer without a device, reading the spectrum
// as the frame loop does (position, clock, spectrum) every 5 ms.
TEST(SoundtrackOnTheSoundLayer, OpensAndDrivesTheFlareStreamOnTheOffBeats) {
  MusicFile = kSoundtrack;
  MusicOffset = 0;
  MusicEndTime = 0;  // taken from the stream
  StartMusicVirtual();
  EXPECT_NEAR(MusicEndTime, kLengthMs, 200.0);
  EnableSpectrum();
  std::vector<float> level;  // bin 213 at 5 ms steps
  float spectrum[SpectrumSize];
  for (int ms = 0; ms <= static_cast<int>(kLengthMs) - 100; ms += 5) {
    SetVirtualMusicPosition(ms);
    ReadDemoClock();
    ReadSpectrum(spectrum);
    level.push_back(spectrum[kFlareBin]);
  }
  StopMusic();
  auto At = [&](double ms) { return level[std::min(level.size() - 1, static_cast<size_t>(ms / 5))]; };
  auto Highest = [&](double from, double to) {
    float h = 0;
    for (double ms = from; ms <= to; ms += 5) h = std::max(h, At(ms));
    return h;
  };
  auto Lowest = [&](double from, double to) {
    float l = 1e9f;
    for (double ms = from; ms <= to; ms += 5) l = std::min(l, At(ms));
    return l;
  };
  EXPECT_LT(Highest(kIntroFrom, kIntroTo), kFlareThreshold) << "the intro stays below";
  int offBeats = 0;
  for (int k = 0;; ++k) {
    double off = kFirstBeatMs + kBeatMs * (k + 0.5);
    if (off < kClimaxFrom) continue;
    if (off + 100 > kClimaxTo) break;
    ++offBeats;
    // Over the threshold within a tenth of a second of each off-beat, and back under it
    // before the next one, so the stream races in time with the music.
    EXPECT_GE(Highest(off, off + 100), kFlareThreshold) << "off-beat at " << off << " ms";
    EXPECT_LT(Lowest(off - kBeatMs / 2, off), kFlareThreshold) << "before the off-beat at " << off;
  }
  EXPECT_GE(offBeats, 50);
}

}  // namespace
