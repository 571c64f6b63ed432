// synth — renders the soundtrack score to Ogg Vorbis, and inspects sound files.
//   synth render SCORE OUT.ogg [--wav OUT.wav]
//   synth info FILE                      length, peak and loudness over time
//   synth bin FILE BIN FROM TO STEP      the analyser's bin BIN every STEP ms from FROM to TO
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/music/music_spectrum.h"
#include "tools/synth/effects.h"
#include "tools/synth/mix.h"
#include "tools/synth/score.h"
#include "tools/synth/sound_file.h"

namespace {

// No decoded sample of a finished file may pass this; the encoder's own ripple can push a
// peak a few tenths of a dB above the mix, so the file is checked after encoding.
constexpr double kFilePeakDb = -1.0;
constexpr double kFilePeakMarginDb = 0.1;

int Usage() {
  std::fprintf(stderr,
               "usage: synth render SCORE OUT.ogg [--wav OUT.wav]\n"
               "       synth info FILE\n"
               "       synth bin FILE BIN FROM_MS TO_MS STEP_MS\n");
  return 2;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "synth: %s\n", what.c_str());
  return 1;
}

int Render(const std::string& scorePath, const std::string& outPath, const std::string& wavPath) {
  std::ifstream in(scorePath);
  if (!in) return Fail(scorePath + ": cannot open");
  std::stringstream text;
  text << in.rdbuf();
  Score score;
  std::string e = ScoreParse(text.str(), score);
  if (!e.empty()) return Fail(scorePath + ": " + e);
  MixReport report;
  StereoBuffer mix = MixRender(score, &report);
  std::printf("mix: %.3f s, peak into limiter %.2f dBFS, limiter %.2f dB, peak %.2f dBFS\n",
              mix.left.size() / static_cast<double>(score.sampleRate),
              GainToDb(report.peakBeforeLimiter), report.limiterDb, GainToDb(report.finalPeak));
  for (const TrackLevel& t : report.tracks)
    std::printf("  %-10s peak %6.1f dB  rms %6.1f dB\n", t.name.c_str(), GainToDb(t.peak + 1e-20),
                GainToDb(t.rms + 1e-20));
  if (!wavPath.empty()) {
    e = SoundWriteWav(wavPath, mix, score.sampleRate);
    if (!e.empty()) return Fail(e);
  }
  // Encode, decode, and lower the mix until the decoded file keeps below the limit.
  for (int attempt = 0; attempt < 5; ++attempt) {
    e = SoundWriteOgg(outPath, mix, score.sampleRate, score.master.quality);
    if (!e.empty()) return Fail(e);
    StereoBuffer back;
    int rate = 0;
    e = SoundRead(outPath, back, rate);
    if (!e.empty()) return Fail(e);
    double peakDb = GainToDb(StereoPeak(back));
    std::printf("encoded: peak %.2f dBFS\n", peakDb);
    if (peakDb <= kFilePeakDb - kFilePeakMarginDb) return 0;
    double lower = DbToGain(kFilePeakDb - kFilePeakMarginDb - peakDb - 0.05);
    for (size_t i = 0; i < mix.left.size(); ++i) {
      mix.left[i] = static_cast<float>(mix.left[i] * lower);
      mix.right[i] = static_cast<float>(mix.right[i] * lower);
    }
  }
  std::remove(outPath.c_str());
  return Fail(outPath + ": the encoded peak stays above " + std::to_string(kFilePeakDb) + " dBFS");
}

int Info(const std::string& path) {
  StereoBuffer b;
  int rate = 0;
  std::string e = SoundRead(path, b, rate);
  if (!e.empty()) return Fail(e);
  std::printf("%s: %d Hz, %.3f s, peak %.2f dBFS\n", path.c_str(), rate,
              b.left.size() / static_cast<double>(rate), GainToDb(StereoPeak(b)));
  size_t block = static_cast<size_t>(rate) * 2;
  for (size_t at = 0; at < b.left.size(); at += block) {
    double sum = 0, peak = 0;
    size_t n = std::min(block, b.left.size() - at);
    for (size_t i = at; i < at + n; ++i) {
      sum += 0.5 * (b.left[i] * b.left[i] + b.right[i] * b.right[i]);
      peak = std::max(peak, static_cast<double>(std::max(std::fabs(b.left[i]), std::fabs(b.right[i]))));
    }
    std::printf("%7.1f s  rms %6.1f dB  peak %6.1f dB\n", at / static_cast<double>(rate),
                10.0 * std::log10(sum / n + 1e-20), GainToDb(peak + 1e-20));
  }
  return 0;
}

int Bin(const std::string& path, int bin, double from, double to, double step) {
  if (bin < 0 || bin >= SpectrumBins || step <= 0) return Usage();
  StereoBuffer b;
  int rate = 0;
  std::string e = SoundRead(path, b, rate);
  if (!e.empty()) return Fail(e);
  // The production's own analyser, fed the 1024 frames heard up to each moment.
  MusicSpectrum spectrum;
  if (!MusicSpectrumCreate(&spectrum)) return Fail("cannot set up the analyser");
  float bins[SpectrumBins];
  for (double ms = from; ms <= to; ms += step) {
    long end = static_cast<long>(ms * rate / 1000.0);
    MusicSpectrumComputeEndingAt(&spectrum, b.left.data(), b.right.data(), b.left.size(), end,
                                 bins);
    std::printf("%.1f,%.5f\n", ms, bins[bin]);
  }
  MusicSpectrumFree(&spectrum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "render" && (argc == 4 || (argc == 6 && std::strcmp(argv[4], "--wav") == 0)))
    return Render(argv[2], argv[3], argc == 6 ? argv[5] : "");
  if (cmd == "info" && argc == 3) return Info(argv[2]);
  if (cmd == "bin" && argc == 7)
    return Bin(argv[2], std::atoi(argv[3]), std::atof(argv[4]), std::atof(argv[5]),
               std::atof(argv[6]));
  return Usage();
}
