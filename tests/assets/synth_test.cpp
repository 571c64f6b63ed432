// Tests of the soundtrack synthesiser: the score reader, note expansion and sweeps, voices that
// start and end in silence, the limiter's ceiling and the reproducible Ogg files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/synth/effects.h"
#include "tools/synth/mix.h"
#include "tools/synth/score.h"
#include "tools/synth/sound_file.h"
#include "tools/synth/voices.h"

namespace {

const char* const kHeader = "tempo 500 100\nlength 4000\n";

// For bodies that must be valid. It returns a value, so it cannot use ASSERT_EQ, which needs a
// void function; after a failed parse the calling test goes on with whatever the score then holds.
Score Parse(const std::string& body) {
  Score s;
  std::string e = ScoreParse(kHeader + body, s);
  EXPECT_EQ(e, "") << body;
  return s;
}

// A file that cannot be opened gives an empty vector, so callers must check the size before two
// results are compared.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names are fixed, so each test removes the files it wrote.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "synth_test_" + name;
}

TEST(ScoreNoteNumber, NamesToMidi) {
  // The number is 12 * (octave + 1) plus the semitone: A4 is 12 * 5 + 9 = 69 and Bb2 is 12 * 3 +
  // 10 = 46. A9 would be 129, beyond the 127 limit, and gives -1 like any malformed name. The
  // minus in C-1 belongs to the octave, and a flat may cross it: Cb4 is 59.
  struct Case {
    const char* name;
    int midi;
  } cases[] = {{"C4", 60}, {"A4", 69}, {"C#3", 49}, {"Bb2", 46}, {"G#4", 68}, {"C-1", 0},
               {"G9", 127}, {"A9", -1}, {"H4", -1},  {"C", -1},   {"c4", -1},  {"A4x", -1},
               {"Cb4", 59}};
  for (const Case& c : cases) EXPECT_EQ(ScoreNoteNumber(c.name), c.midi) << c.name;
}

TEST(ScoreParse, RefusesMistakesWithTheirLine) {
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {"bogus 1\n", "line 3: unknown command \"bogus\""},
      {"instrument a synth wobble=1\n", "line 3: unknown setting \"wobble\""},
      {"instrument a synth res=2\n", "line 3: res 2 outside 0..1"},
      {"instrument a synth wave=pulse\n", "line 3: unknown wave \"pulse\""},
      {"instrument a drum\n", "line 3: unknown instrument kind \"drum\""},
      {"instrument a synth\ninstrument a kick\n", "line 4: instrument a defined twice"},
      {"instrument a synth\npattern p a 4 4\n  A4 A4 A4\nplay 0 p\n",
       "line 4: pattern p has 3 steps, expected 4"},
      {"instrument a synth\npattern p a 4 4\n  A4\n", "line 4: pattern p has 1 steps, expected 4"},
      {"instrument a synth\npattern p a 4 4\n  A4 A4 A4 A4 A4\n",
       "line 5: pattern p has 5 steps, expected 4"},
      {"instrument a synth\npattern p a 4 4\n  . - A4 A4\n", "line 5: \"-\" holds nothing at step 1"},
      {"instrument a synth\npattern p a 4 4\n  x . . .\n",
       "line 5: \"x\" is a drum hit; this instrument needs notes"},
      {"instrument k kick\npattern p k 4 4\n  A4 . . .\n", "line 5: drums take \"x\", not \"A4\""},
      {"instrument a synth\npattern p a 4 4\n  A4+Q1 . . .\n", "line 5: \"Q1\" is not a note"},
      {"instrument a synth\npattern p a 4 4\n  A4@3 . . .\n", "line 5: bad velocity in \"A4@3\""},
      {"  A4\n", "line 3: step line outside a pattern"},
      {"play 0 nothing\n", "line 3: no pattern \"nothing\""},
      {"instrument a synth\nsweep a res 0 4 1 2\n",
       "line 4: only cutoff and gain can be swept, not \"res\""},
      {"instrument a synth\nsweep a cutoff 4 0 100 200\n",
       "line 4: a sweep must not end before it starts"},
      {"instrument a synth\nsweep a cutoff 0 4 0 200 exp\n",
       "line 4: an exponential sweep needs values above 0"},
  };
  for (const Case& c : cases) {
    Score s;
    EXPECT_EQ(ScoreParse(kHeader + c.body, s), c.error) << c.body;
  }
  Score s;
  // These go to ScoreParse directly because kHeader would supply the very line that is to be
  // absent. What a whole score lacks has no place in it, so the message carries no line number.
  EXPECT_EQ(ScoreParse("length 10\n", s), "the score has no tempo line");
  EXPECT_EQ(ScoreParse("tempo 500 0\n", s), "the score has no length line");
}

// Damaged scores (characters dropped, doubled or replaced, lines repeated) are refused with a
// line number or read; they never crash the reader.
TEST(ScoreParse, DamagedScoresAreRefusedOrReadNeverCrash) {
  std::ifstream in(std::string(CL_SOURCE_DIR) + "/assets/soundtrack.score");
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string original = whole.str();
  // Shows that the file was found, and leaves room for the edits: four of them erase at most 32
  // characters, so text.size() never becomes 0 in the remainder below.
  ASSERT_GT(original.size(), 1000u);
  Score s;
  ASSERT_EQ(ScoreParse(original, s), "");
  // The seed is fixed so that a failing round comes back with the same damage.
  std::mt19937 random(12345);
  const std::string alphabet = " \t\n#-.*@+=x0123456789ABCDEFGabc";
  for (int round = 0; round < 1500; ++round) {
    std::string text = original;
    for (int edits = 1 + random() % 4; edits > 0; --edits) {
      size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text.erase(at, 1 + random() % 8); break;
        case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        case 2: text[at] = alphabet[random() % alphabet.size()]; break;
        // Puts a copy of up to 199 characters in front of itself, which can repeat whole lines and
        // so define an instrument or pattern twice.
        case 3: text.insert(at, text.substr(at, random() % 200)); break;
      }
    }
    std::string e = ScoreParse(text, s);
    EXPECT_TRUE(e.empty() || e.compare(0, 5, "line ") == 0 || e.compare(0, 14, "the score has ") == 0)
        << e;
  }
}

TEST(ScoreParse, CommentsStartWordsButSharpsStayNotes) {
  Score s = Parse("# a comment\ninstrument a synth # trailing comment\npattern p a 1 1\n  G#3\n"
                  "play 0 p\n");
  std::vector<NoteEvent> notes = ScoreNotes(s);
  ASSERT_EQ(notes.size(), 1u);
  // G#3 is 12 * 4 + 8 = 56; had the # begun a comment inside the word, only a bare G would remain.
  EXPECT_EQ(notes[0].note, 56);
}

TEST(ScoreNotes, StepsTiesChordsRepeatsAndTransposition) {
  // Beat k at 100 + 500 k ms; four steps to the beat, so a step lasts 125 ms. The tied A3 is
  // one note of three steps; the transposition and the instrument's octave add up.
  Score s = Parse("instrument a synth octave=1\n"
                  "pattern p a 2 8\n"
                  "  A3 - - . C4+E4@0.5 .*2 B3\n"
                  "play 1 p x2 +2 gain=-6\n");
  std::vector<NoteEvent> n = ScoreNotes(s);
  ASSERT_EQ(n.size(), 8u);
  // The gain of -6 dB as a factor, about 0.501. The chord's velocity of 0.5 multiplies it for both
  // of its notes.
  const double g = std::pow(10.0, -6.0 / 20.0);
  // A3 is 57, plus 12 for the octave and 2 for the transposition: 71. Beat 1 is at 600 ms; the
  // chord on step 4 comes 500 ms later at 1100, and B3 on step 7 at 600 + 875 = 1475, after the
  // two rests of ".*2". The second pass repeats this 1000 ms later, the pattern's two beats.
  struct Expect {
    double start, length;
    int note;
    double velocity;
  } expect[] = {
      {0.600, 0.375, 71, g}, {1.100, 0.125, 74, 0.5 * g}, {1.100, 0.125, 78, 0.5 * g},
      {1.475, 0.125, 73, g}, {1.600, 0.375, 71, g},       {2.100, 0.125, 74, 0.5 * g},
      {2.100, 0.125, 78, 0.5 * g}, {2.475, 0.125, 73, g},
  };
  for (size_t i = 0; i < n.size(); ++i) {
    EXPECT_NEAR(n[i].start, expect[i].start, 1e-9) << i;
    EXPECT_NEAR(n[i].length, expect[i].length, 1e-9) << i;
    EXPECT_EQ(n[i].note, expect[i].note) << i;
    EXPECT_NEAR(n[i].velocity, expect[i].velocity, 1e-12) << i;
  }
  EXPECT_NE(n[1].seed, n[2].seed);  // every voice of a chord gets its own noise
}

TEST(ScoreSweepValue, BeforeDuringAndAfter) {
  // Instrument a has index 0 and b index 1, in the order of their lines; only a is ever swept.
  Score s = Parse("instrument a synth cutoff=500\ninstrument b synth\n"
                  "sweep a cutoff 2 4 100 300\nsweep a cutoff 6 8 100 400 exp\nset 10 a cutoff 50\n");
  // Before the first sweep the caller's own value, 500, comes back. After a sweep its end value
  // holds until the next one starts, and the set line jumps at once. Beat 7 tells the two curves
  // apart: halfway from 100 to 400 the exponential sweep gives 200, where a straight one would
  // give 250.
  struct Case {
    double beat, value;
  } cases[] = {{0, 500}, {1.99, 500}, {2, 100}, {3, 200}, {4, 300}, {5, 300},
               {6, 100}, {7, 200},    {8, 400}, {9, 400}, {10, 50}, {20, 50}};
  for (const Case& c : cases)
    EXPECT_NEAR(ScoreSweepValue(s, 0, SweepParam::Cutoff, ScoreBeatSeconds(s, c.beat), 500),
                c.value, 1e-6)
        << c.beat;
  // 3.0 seconds is beat 5.8, where a's cutoff holds 300, so getting the passed value back proves
  // that neither another instrument nor another parameter picks that sweep up.
  EXPECT_EQ(ScoreSweepValue(s, 1, SweepParam::Cutoff, 3.0, 777), 777);  // other instrument
  EXPECT_EQ(ScoreSweepValue(s, 0, SweepParam::Gain, 3.0, -3), -3);      // other parameter
}

// A voice that starts or stops on a non-zero sample clicks. Every kind, with settings that
// make a click likely (instant attack, a hot oscillator, long noise), must rise from and fall
// back to exactly nothing.
TEST(VoiceRender, EveryVoiceStartsAndEndsInSilence) {
  const char* instruments[] = {
      "instrument v synth wave=square attack=0.0005 release=0.001 cutoff=20000",
      "instrument v synth wave=saw voices=7 spread=40 sub=1 drive=1 attack=0.0005 release=0.3",
      "instrument v synth wave=noise attack=0.0005 release=0.01",
      "instrument v kick drive=1 click=1",
      "instrument v snare noise=1 decay=0.3",
      "instrument v clap decay=0.25",
      "instrument v hat ring=1 decay=0.2",
  };
  for (const char* line : instruments) {
    Score s = Parse(std::string(line) + "\n");
    // Built by hand instead of through ScoreNotes, so that the start, length and seed are known
    // exactly.
    NoteEvent e;
    e.instrument = 0;
    e.start = 0.5;
    e.length = 0.25;
    e.note = 69;
    e.seed = 7;
    StereoBuffer track;
    // Four seconds leave silence before the start at 0.5 s and room for the longest tail behind
    // the quarter-second note.
    StereoBufferResize(track, static_cast<size_t>(4.0 * s.sampleRate));
    VoiceRender(s, e, track);
    size_t first = static_cast<size_t>(e.start * s.sampleRate);
    // VoiceSeconds gives the whole sounding time; two frames are added for the fractions lost in
    // the conversions. The end is exclusive.
    size_t end = first + static_cast<size_t>(VoiceSeconds(s.instruments[0], e) * s.sampleRate) + 2;
    double peak = 0;
    for (size_t i = 0; i < track.left.size(); ++i) {
      double v = std::max(std::fabs(track.left[i]), std::fabs(track.right[i]));
      peak = std::max(peak, v);
      // Exact zero is demanded, not a small value: outside its own span a voice must not touch the
      // track.
      if (i < first || i >= end) {
        ASSERT_EQ(v, 0.0) << line << " sounds at sample " << i;
      }
    }
    // Without this a voice that renders nothing at all would pass every check for silence.
    ASSERT_GT(peak, 0.05) << line;
    // The first and last sounding samples are tiny next to the voice's peak.
    EXPECT_LT(std::fabs(track.left[first + 1]), 0.1 * peak) << line;
    // Taking off the two spare frames and one more for the exclusive end gives the last frame of
    // the voice's truncated length.
    EXPECT_LT(std::fabs(track.left[end - 3]), 0.02 * peak) << line;
  }
}

TEST(LimiterApply, NothingPassesTheCeilingAndQuietPartsStayAsTheyWere) {
  const int rate = 44100;
  struct Case {
    const char* name;
    double amplitude;  // of a burst in the middle of a quiet sine
    int burstFrames;
  } cases[] = {{"one hot sample", 4.0, 1}, {"short burst", 2.0, 30}, {"long burst", 1.5, 5000},
               {"nothing over", 0.5, 1000}};
  const double ceiling = 0.8;
  for (const Case& c : cases) {
    StereoBuffer b;
    StereoBufferResize(b, rate);
    for (size_t i = 0; i < b.left.size(); ++i) {
      b.left[i] = static_cast<float>(0.3 * std::sin(i * 0.05));
      // The inverted right channel has the same peak as the left, so before the burst both sides
      // are equally loud.
      b.right[i] = -b.left[i];
    }
    size_t at = rate / 4;
    // The burst overwrites the left channel only, from frame 11025 on. The first three cases rise
    // above the ceiling of 0.8; the last, at 0.5, must not make the limiter act.
    for (int k = 0; k < c.burstFrames; ++k) b.left[at + k] = static_cast<float>(c.amplitude);
    StereoBuffer before = b;
    double db = LimiterApply(b, ceiling, rate);
    // No tolerance: even a single sample of 4.0 must come down to 0.8 or less.
    EXPECT_LE(StereoPeak(b), ceiling) << c.name;
    if (c.amplitude <= ceiling) {
      // The return value is the gain change in decibels, so exactly 0 means that nothing was
      // turned down.
      EXPECT_EQ(db, 0.0) << c.name;
    }
    // Far from the burst (beyond the release), the music is untouched.
    EXPECT_EQ(b.left[1000], before.left[1000]) << c.name;
    // Frame 1000 lies about 10000 frames ahead of the burst and must match exactly. The last frame
    // comes after it, where the gain may still be a trace short of full, hence the 1e-4.
    EXPECT_NEAR(b.left.back(), before.left.back(), 1e-4) << c.name;
  }
}

TEST(SoundWriteOgg, SameSamplesGiveTheSameBytesAndReadBack) {
  const int rate = 44100;
  StereoBuffer b;
  StereoBufferResize(b, rate / 2);
  for (size_t i = 0; i < b.left.size(); ++i) {
    // The channels differ in pitch and level, so the peak of 0.5 expected after reading back comes
    // from the left one.
    b.left[i] = static_cast<float>(0.5 * std::sin(i * 2.0 * 3.14159265 * 440.0 / rate));
    b.right[i] = static_cast<float>(0.25 * std::sin(i * 2.0 * 3.14159265 * 660.0 / rate));
  }
  std::string a = TempPath("a.ogg"), c = TempPath("c.ogg");
  ASSERT_EQ(SoundWriteOgg(a, b, rate, 0.4), "");
  ASSERT_EQ(SoundWriteOgg(c, b, rate, 0.4), "");
  std::vector<uint8_t> first = ReadBytes(a), second = ReadBytes(c);
  // Also keeps two unreadable files, both empty, from counting as equal.
  ASSERT_GT(first.size(), 1000u);
  EXPECT_EQ(first, second);  // the encoder's clock-drawn serial number is gone
  StereoBuffer back;
  int backRate = 0;
  ASSERT_EQ(SoundRead(a, back, backRate), "");
  EXPECT_EQ(backRate, rate);
  // Encoding may shift the peak slightly, but the number of frames must survive exactly.
  EXPECT_EQ(back.left.size(), b.left.size());
  EXPECT_NEAR(StereoPeak(back), 0.5, 0.03);
  std::remove(a.c_str());
  std::remove(c.c_str());
}

TEST(OggSetSerial, RefusesWhatIsNotAnOggStreamAndLeavesItAlone) {
  std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'o', 'g', 'g'};
  std::vector<uint8_t> copy = text;
  EXPECT_FALSE(OggSetSerial(copy, 1));
  // A refusal must leave the bytes as they were, so a caller can still use them after false is
  // returned.
  EXPECT_EQ(copy, text);
  std::vector<uint8_t> empty;
  EXPECT_FALSE(OggSetSerial(empty, 1));

  const int rate = 44100;
  StereoBuffer b;
  StereoBufferResize(b, rate / 10);
  std::string path = TempPath("serial.ogg");
  ASSERT_EQ(SoundWriteOgg(path, b, rate, 0.4), "");
  std::vector<uint8_t> ogg = ReadBytes(path);
  std::remove(path.c_str());
  std::vector<uint8_t> cut(ogg.begin(), ogg.end() - 1);  // a page that ends early
  std::vector<uint8_t> cutCopy = cut;
  // Only the last byte is gone, so the fault lies at the very end of the stream; the comparison
  // below shows that no earlier page was altered before it was noticed.
  EXPECT_FALSE(OggSetSerial(cutCopy, 1));
  EXPECT_EQ(cutCopy, cut);
  ASSERT_TRUE(OggSetSerial(ogg, 0x01020304u));
  // An Ogg page header keeps the serial number in bytes 14 to 17, lowest byte first, so 0x01020304
  // begins with 0x04 and ends with 0x01.
  EXPECT_EQ(ogg[14], 0x04);
  EXPECT_EQ(ogg[17], 0x01);
}

TEST(MixRender, LengthPeakAndSilentEnds) {
  Score s;
  // Each pattern lasts four beats and is played twice, 4 s of music in a 3 s score. Notes are
  // therefore still sounding at the cut, and the half-second fade has to bring them to nothing.
  ASSERT_EQ(ScoreParse("tempo 500 0\nlength 3000\nmaster peak=-3 limit=2 fadeout=0.5\n"
                       "instrument k kick\ninstrument p synth wave=saw reverb=0.5 delay=0.5\n"
                       "pattern kk k 4 4\n  x x x x\n"
                       "pattern pp p 4 1\n  A3\n"
                       "play 0 kk x2\nplay 0 pp x2\n",
                       s),
            "");
  MixReport report;
  StereoBuffer mix = MixRender(s, &report);
  ASSERT_EQ(mix.left.size(), 3u * 44100u);
  // -3 dB as a factor, about 0.708.
  const double ceiling = std::pow(10.0, -3.0 / 20.0);
  EXPECT_LE(StereoPeak(mix), ceiling + 1e-6);
  // The peak must also exceed about 0.57, so a mix that is merely too quiet does not pass.
  EXPECT_GT(StereoPeak(mix), 0.8 * ceiling);
  // limit=2 asks for 2 dB of limiting, and the report gives the reduction as a negative number.
  EXPECT_NEAR(report.limiterDb, -2.0, 0.05);
  EXPECT_EQ(mix.left.back(), 0.0f);
  EXPECT_EQ(mix.right.back(), 0.0f);
  // The kick and the first note both start at time 0, so this holds only because voices rise from
  // zero.
  EXPECT_EQ(mix.left.front(), 0.0f);
}

}  // namespace
