// score.cpp — the score reader and the expansion of placements into notes.
#include "tools/synth/score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// A row names a member of InstrumentParams rather than an address, so one constant table serves
// every instrument. Both limits are inclusive.
struct ParamRange {
  const char* name;
  double InstrumentParams::*field;
  double min, max;
};

// Every instrument key with the range that still sounds sane; anything else is a typo.
const ParamRange kInstrumentParams[] = {
    {"gain", &InstrumentParams::gain, -60, 24},
    {"pan", &InstrumentParams::pan, -1, 1},
    {"width", &InstrumentParams::width, 0, 1},
    {"reverb", &InstrumentParams::reverb, 0, 1},
    {"delay", &InstrumentParams::delay, 0, 1},
    {"duck", &InstrumentParams::duck, 0, 1},
    {"highpass", &InstrumentParams::highpass, 0, 5000},
    {"trigger", &InstrumentParams::trigger, 0, 1},
    {"humanize", &InstrumentParams::humanize, 0, 1},
    {"mix2", &InstrumentParams::mix2, 0, 2},
    {"detune2", &InstrumentParams::detune2, -1200, 1200},
    {"octave", &InstrumentParams::octave, -4, 4},
    {"octave2", &InstrumentParams::octave2, -3, 3},
    {"voices", &InstrumentParams::voices, 1, 9},
    {"spread", &InstrumentParams::spread, 0, 200},
    {"sub", &InstrumentParams::sub, 0, 2},
    {"attack", &InstrumentParams::attack, 0.0005, 10},
    {"decay", &InstrumentParams::decay, 0.001, 20},
    {"sustain", &InstrumentParams::sustain, 0, 1},
    {"release", &InstrumentParams::release, 0.001, 20},
    {"cutoff", &InstrumentParams::cutoff, 20, 22000},
    {"res", &InstrumentParams::res, 0, 1},
    {"envamount", &InstrumentParams::envamount, -8, 8},
    {"fattack", &InstrumentParams::fattack, 0.0005, 10},
    {"fdecay", &InstrumentParams::fdecay, 0.001, 20},
    {"fsustain", &InstrumentParams::fsustain, 0, 1},
    {"keytrack", &InstrumentParams::keytrack, 0, 1},
    {"vibrato", &InstrumentParams::vibrato, 0, 100},
    {"vibrate", &InstrumentParams::vibrate, 0.1, 20},
    {"vibdelay", &InstrumentParams::vibdelay, 0, 10},
    {"drive", &InstrumentParams::drive, 0, 1},
    {"tone", &InstrumentParams::tone, 0, 20000},
    {"punch", &InstrumentParams::punch, 0, 2000},
    {"sweep", &InstrumentParams::sweep, 0.001, 2},
    {"noise", &InstrumentParams::noise, 0, 1},
    {"q", &InstrumentParams::q, 0, 1},
    {"click", &InstrumentParams::click, 0, 1},
    {"ring", &InstrumentParams::ring, 0, 1},
};

// Unlike ParamRange, field points straight at a value in the score being read, so ScoreParse
// builds such a table for each line and drops it after use.
struct SettingRange {
  const char* name;
  double* field;
  double min, max;
};

struct WaveName {
  const char* name;
  Wave wave;
};
const WaveName kWaves[] = {{"none", Wave::None},     {"sine", Wave::Sine},
                           {"saw", Wave::Saw},       {"square", Wave::Square},
                           {"triangle", Wave::Triangle}, {"noise", Wave::Noise}};

struct KindName {
  const char* name;
  InstrumentKind kind;
};
const KindName kKinds[] = {{"synth", InstrumentKind::Synth}, {"kick", InstrumentKind::Kick},
                           {"snare", InstrumentKind::Snare}, {"clap", InstrumentKind::Clap},
                           {"hat", InstrumentKind::Hat}};

// A comment runs from a '#' that starts a word to the end of the line; a '#' inside a word is
// a sharp ("G#3").
std::string StripComment(const std::string& line) {
  // "G#3 # lead" is cut to "G#3 ": the first '#' follows a letter, the second a space.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
      return line.substr(0, i);
  return line;
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// The whole text has to be a finite number: "1.5x", "inf" and "nan" are refused. out is written
// only on success.
bool ReadNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Goes through ReadNumber, so "4.0" and "1e3" also count as whole numbers. The limit of 1e6 keeps
// the cast within the range of int.
bool ReadInt(const std::string& text, int& out) {
  double v;
  if (!ReadNumber(text, v) || v != std::floor(v) || std::fabs(v) > 1e6) return false;
  out = static_cast<int>(v);
  return true;
}

// Splits "key=value"; false when there is no '=' or either side is empty.
bool SplitSetting(const std::string& word, std::string& key, std::string& value) {
  // Splits at the first '=', so any later one stays in the value.
  size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == word.size()) return false;
  key = word.substr(0, eq);
  value = word.substr(eq + 1);
  return true;
}

std::string OutOfRange(const std::string& key, double v, double lo, double hi) {
  std::ostringstream m;
  m << key << " " << v << " outside " << lo << ".." << hi;
  return m.str();
}

// Applies settings such as "size=0.8" to a fixed table; returns an error or "".
std::string ApplySettings(const std::vector<std::string>& words, size_t first,
                          const std::vector<SettingRange>& table) {
  // Settings are stored as they are read, so a repeated key takes its last value. An error leaves
  // the earlier ones stored, but ScoreParse then drops the whole score it was building.
  for (size_t i = first; i < words.size(); ++i) {
    std::string key, value;
    if (!SplitSetting(words[i], key, value)) return "expected key=value, got \"" + words[i] + "\"";
    auto range = std::find_if(table.begin(), table.end(),
                             [&](const SettingRange& s) { return key == s.name; });
    if (range == table.end()) return "unknown setting \"" + key + "\"";
    double v;
    if (!ReadNumber(value, v)) return "setting " + key + " needs a number, got \"" + value + "\"";
    if (v < range->min || v > range->max) return OutOfRange(key, v, range->min, range->max);
    *range->field = v;
  }
  return "";
}

std::string ApplyInstrumentSetting(const std::string& word, InstrumentParams& p) {
  std::string key, value;
  if (!SplitSetting(word, key, value)) return "expected key=value, got \"" + word + "\"";
  // Waves are handled before the table because they take a name, while every table key takes a
  // number.
  if (key == "wave" || key == "wave2") {
    for (const WaveName& w : kWaves) {
      if (value == w.name) {
        (key == "wave" ? p.wave : p.wave2) = w.wave;
        return "";
      }
    }
    return "unknown wave \"" + value + "\"";
  }
  for (const ParamRange& range : kInstrumentParams) {
    if (key != range.name) continue;
    double v;
    if (!ReadNumber(value, v)) return "setting " + key + " needs a number, got \"" + value + "\"";
    if (v < range.min || v > range.max) return OutOfRange(key, v, range.min, range.max);
    p.*range.field = v;
    return "";
  }
  return "unknown setting \"" + key + "\"";
}

// Gives an index rather than a pointer, because the vector can still grow while the score is read.
// -1 means not found, which ScoreParse also uses to detect a name defined twice.
int FindInstrument(const Score& s, const std::string& name) {
  for (size_t i = 0; i < s.instruments.size(); ++i)
    if (s.instruments[i].name == name) return static_cast<int>(i);
  return -1;
}

int FindPattern(const Score& s, const std::string& name) {
  for (size_t i = 0; i < s.patterns.size(); ++i)
    if (s.patterns[i].name == name) return static_cast<int>(i);
  return -1;
}

// Step tokens of a pattern: "." rest, "-" holds the previous note one more step, "x" a drum
// hit, a note ("A4") or a chord ("A3+C4+E4"); "@0.7" sets the velocity and "*4" repeats the
// token. Returns an error or "".
std::string AddStepToken(const std::string& word, bool pitched, Pattern& p, int& step) {
  std::string token = word;
  int repeats = 1;
  size_t star = token.find('*');
  if (star != std::string::npos) {
    if (!ReadInt(token.substr(star + 1), repeats) || repeats < 1 || repeats > 4096)
      return "bad repeat in \"" + word + "\"";
    token = token.substr(0, star);
  }
  double velocity = 1.0;
  size_t at = token.find('@');
  if (at != std::string::npos) {
    if (!ReadNumber(token.substr(at + 1), velocity) || velocity < 0 || velocity > 2)
      return "bad velocity in \"" + word + "\"";
    token = token.substr(0, at);
  }
  // A rest adds no note and only moves step on, leaving a gap that a following "-" cannot bridge.
  if (token == ".") {
    step += repeats;
    return "";
  }
  if (token == "-") {
    // The last note must end exactly at the current step. A "-" at the start of a pattern or after
    // a rest has nothing to lengthen and is an error.
    if (p.notes.empty() || p.notes.back().step + p.notes.back().steps != step)
      return "\"-\" holds nothing at step " + std::to_string(step);
    // "-*3" makes the previous note three steps longer. A chord is a single PatternNote, so all
    // its notes are held together.
    p.notes.back().steps += repeats;
    step += repeats;
    return "";
  }
  // A drum hit leaves n.notes empty, which is how ScoreNotes recognises it later.
  PatternNote n;
  n.velocity = velocity;
  if (token == "x") {
    if (pitched) return "\"x\" is a drum hit; this instrument needs notes";
  } else {
    if (!pitched) return "drums take \"x\", not \"" + token + "\"";
    size_t from = 0;
    // from may equal the token's size, so a trailing '+' as in "A3+" yields an empty name and is
    // refused instead of being ignored.
    while (from <= token.size()) {
      size_t plus = token.find('+', from);
      std::string name = token.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
      int midi = ScoreNoteNumber(name);
      if (midi < 0) return "\"" + name + "\" is not a note";
      n.notes.push_back(midi);
      if (plus == std::string::npos) break;
      from = plus + 1;
    }
  }
  // Repeats are struck again, unlike a held note: "A4*4" at step 8 adds notes at 8, 9, 10 and 11
  // and leaves step at 12.
  for (int r = 0; r < repeats; ++r) {
    n.step = step++;
    p.notes.push_back(n);
  }
  return "";
}

// Called when a pattern closes, where the count must match exactly, and after a step line that
// overfills it.
std::string CheckPatternLength(const Pattern& p, int filled) {
  if (filled == p.steps) return "";
  return "pattern " + p.name + " has " + std::to_string(filled) + " steps, expected " +
         std::to_string(p.steps);
}

}  // namespace

// Returns the MIDI number, or -1 for anything else: "A4" is (4 + 1) * 12 + 9 = 69. Letters must be
// upper case, which keeps the note B apart from the flat sign b.
int ScoreNoteNumber(const std::string& name) {
  static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
  // An accidental may take this to -1 or 12, which moves into the neighbouring octave as it
  // should: "Cb4" is 59, the same as "B3", and "B#3" is 60, the same as "C4".
  int semitone = kBase[name[0] - 'A'];
  size_t i = 1;
  if (name[i] == '#') {
    ++semitone;
    ++i;
  } else if (name[i] == 'b') {
    --semitone;
    ++i;
  }
  int octave;
  // The size check catches a name that ends after its accidental, such as "A#".
  if (i >= name.size() || !ReadInt(name.substr(i), octave) || octave < -1 || octave > 9) return -1;
  int midi = (octave + 1) * 12 + semitone;
  // The octave check alone is not enough: "G9" is 127, but "G#9" would be 128.
  return midi >= 0 && midi <= 127 ? midi : -1;
}

// Reads line by line into a local Score and copies it to out only at the end, so on an error out
// keeps its old contents. Names are looked up as lines are read, so an instrument must precede its
// patterns and sweeps, and a pattern its play lines.
std::string ScoreParse(const std::string& text, Score& out) {
  Score s;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  int open = -1;       // pattern taking step lines, or -1
  int openLine = 0;    // its header line, where a pattern too short is reported
  int filled = 0;      // steps of the open pattern so far
  bool haveTempo = false, haveLength = false;
  // Captures lineNo by reference, so each message carries the line reached when it is made.
  auto fail = [&lineNo](const std::string& what) {
    return "line " + std::to_string(lineNo) + ": " + what;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = StripComment(raw);
    std::vector<std::string> w = SplitWords(line);
    if (w.empty()) continue;
    // Indentation alone tells step lines from commands. line[0] exists because a line without
    // words was skipped above.
    bool indented = std::isspace(static_cast<unsigned char>(line[0]));
    if (indented) {
      if (open < 0) return fail("step line outside a pattern");
      Pattern& p = s.patterns[open];
      bool pitched = s.instruments[p.instrument].kind == InstrumentKind::Synth;
      for (const std::string& word : w) {
        std::string e = AddStepToken(word, pitched, p, filled);
        if (!e.empty()) return fail(e);
      }
      // Too many steps are reported at the line that overflows; too few can only be known once the
      // pattern closes.
      if (filled > p.steps) return fail(CheckPatternLength(p, filled));
      continue;
    }
    // Any command closes the open pattern. Blank and comment-only lines never get here, so they
    // may stand between step lines.
    if (open >= 0) {
      std::string e = CheckPatternLength(s.patterns[open], filled);
      if (!e.empty()) return "line " + std::to_string(openLine) + ": " + e;
      open = -1;
    }
    const std::string& cmd = w[0];
    if (cmd == "tempo") {
      // Times are worked out from beats only after reading, so a tempo line applies to the whole
      // score wherever it stands, and a second one replaces the first.
      if (w.size() != 3 || !ReadNumber(w[1], s.beatMs) || !ReadNumber(w[2], s.startMs) ||
          s.beatMs < 50 || s.beatMs > 5000 || s.startMs < 0)
        return fail("tempo takes a beat length and a start, in ms");
      haveTempo = true;
    } else if (cmd == "length") {
      // Ten minutes at most, as long as the production's timeline; the mix is held in memory.
      if (w.size() != 2 || !ReadNumber(w[1], s.lengthMs) || s.lengthMs <= 0 ||
          s.lengthMs > 600000)
        return fail("length takes the piece's length in ms, up to 600000");
      haveLength = true;
    } else if (cmd == "master") {
      MasterSettings& m = s.master;
      std::string e = ApplySettings(w, 1, {{"peak", &m.peak, -20, -0.1},
                                           {"limit", &m.limit, 0, 12},
                                           {"quality", &m.quality, 0, 1},
                                           {"fadeout", &m.fadeout, 0, 10},
                                           {"duckrelease", &m.duckRelease, 0.01, 2}});
      if (!e.empty()) return fail(e);
    } else if (cmd == "reverb") {
      // The limit of 1 on size matters to ReverbAdd: it keeps the comb feedback at 0.98 or less.
      ReverbSettings& r = s.reverb;
      std::string e = ApplySettings(w, 1, {{"size", &r.size, 0, 1},
                                           {"damp", &r.damp, 0, 1},
                                           {"width", &r.width, 0, 1},
                                           {"predelay", &r.predelay, 0, 0.5},
                                           {"lowcut", &r.lowcut, 0, 5000},
                                           {"level", &r.level, 0, 4}});
      if (!e.empty()) return fail(e);
    } else if (cmd == "delay") {
      // Feedback stops at 0.95 so that the echoes in DelayAdd die away.
      DelaySettings& d = s.delay;
      std::string e = ApplySettings(w, 1, {{"beats", &d.beats, 0.0625, 4},
                                           {"feedback", &d.feedback, 0, 0.95},
                                           {"damp", &d.damp, 200, 20000},
                                           {"level", &d.level, 0, 4}});
      if (!e.empty()) return fail(e);
    } else if (cmd == "instrument") {
      if (w.size() < 3) return fail("instrument takes a name and a kind");
      if (FindInstrument(s, w[1]) >= 0) return fail("instrument " + w[1] + " defined twice");
      Instrument ins;
      ins.name = w[1];
      auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                               [&](const KindName& k) { return w[2] == k.name; });
      if (kind == std::end(kKinds)) return fail("unknown instrument kind \"" + w[2] + "\"");
      ins.kind = kind->kind;
      for (size_t i = 3; i < w.size(); ++i) {
        std::string e = ApplyInstrumentSetting(w[i], ins.params);
        if (!e.empty()) return fail(e);
      }
      s.instruments.push_back(ins);
    } else if (cmd == "pattern") {
      if (w.size() != 5) return fail("pattern takes a name, an instrument, beats and steps");
      if (FindPattern(s, w[1]) >= 0) return fail("pattern " + w[1] + " defined twice");
      Pattern p;
      p.name = w[1];
      p.instrument = FindInstrument(s, w[2]);
      if (p.instrument < 0) return fail("no instrument \"" + w[2] + "\"");
      if (!ReadNumber(w[3], p.beats) || p.beats <= 0 || p.beats > 256)
        return fail("pattern beats must be a number in (0, 256]");
      // At least 1, since ScoreNotes divides the pattern's beats by its steps.
      if (!ReadInt(w[4], p.steps) || p.steps < 1 || p.steps > 4096)
        return fail("pattern steps must be a whole number in 1..4096");
      s.patterns.push_back(p);
      // An index, because the pattern lives in a vector that later pattern lines can reallocate.
      open = static_cast<int>(s.patterns.size()) - 1;
      openLine = lineNo;
      filled = 0;
    } else if (cmd == "play") {
      if (w.size() < 3) return fail("play takes a beat and a pattern");
      Placement pl;
      if (!ReadNumber(w[1], pl.beat) || pl.beat < 0) return fail("bad beat \"" + w[1] + "\"");
      pl.pattern = FindPattern(s, w[2]);
      if (pl.pattern < 0) return fail("no pattern \"" + w[2] + "\"");
      for (size_t i = 3; i < w.size(); ++i) {
        const std::string& a = w[i];
        std::string key, value;
        // Options are told apart by their first character and may come in any order: "x4" repeats,
        // "+12" or "-5" transposes, "gain=-3" changes the level in dB.
        if (a[0] == 'x') {
          if (!ReadInt(a.substr(1), pl.repeats) || pl.repeats < 1 || pl.repeats > 1000)
            return fail("bad repeat count \"" + a + "\"");
        } else if (a[0] == '+' || a[0] == '-') {
          if (!ReadInt(a, pl.transpose) || std::abs(pl.transpose) > 48)
            return fail("bad transposition \"" + a + "\"");
        } else if (SplitSetting(a, key, value) && key == "gain") {
          if (!ReadNumber(value, pl.gainDb) || pl.gainDb < -60 || pl.gainDb > 24)
            return fail("bad gain \"" + a + "\"");
        } else {
          return fail("unknown play option \"" + a + "\"");
        }
      }
      s.placements.push_back(pl);
    } else if (cmd == "sweep" || cmd == "set") {
      // sweep INSTRUMENT PARAM FROMBEAT TOBEAT FROM TO [exp]; set BEAT INSTRUMENT PARAM VALUE
      bool isSet = cmd == "set";
      // Counts include the command word itself; a sweep may have an eighth word, which must be
      // "exp".
      size_t need = isSet ? 5 : 7;
      if (w.size() != need && !(!isSet && w.size() == 8 && w[7] == "exp"))
        return fail(isSet ? "set takes a beat, an instrument, a parameter and a value"
                          : "sweep takes an instrument, a parameter, two beats and two values");
      Sweep sw;
      const std::string& insName = isSet ? w[2] : w[1];
      const std::string& param = isSet ? w[3] : w[2];
      sw.instrument = FindInstrument(s, insName);
      if (sw.instrument < 0) return fail("no instrument \"" + insName + "\"");
      if (param == "cutoff") {
        sw.param = SweepParam::Cutoff;
      } else if (param == "gain") {
        sw.param = SweepParam::Gain;
      } else {
        return fail("only cutoff and gain can be swept, not \"" + param + "\"");
      }
      bool ok = isSet ? ReadNumber(w[1], sw.fromBeat) && ReadNumber(w[4], sw.from)
                      : ReadNumber(w[3], sw.fromBeat) && ReadNumber(w[4], sw.toBeat) &&
                            ReadNumber(w[5], sw.from) && ReadNumber(w[6], sw.to);
      if (!ok) return fail("bad number in " + cmd);
      if (isSet) {
        // A set is stored as a sweep of no length, so ScoreSweepValue returns its value from that
        // beat on.
        sw.toBeat = sw.fromBeat;
        sw.to = sw.from;
      }
      sw.exponential = !isSet && w.size() == 8;
      if (sw.toBeat < sw.fromBeat) return fail("a sweep must not end before it starts");
      // The curve is a power of to / from, which needs both ends positive. A gain sweep is in dB,
      // so it can be exponential only between levels above 0 dB.
      if (sw.exponential && (sw.from <= 0 || sw.to <= 0))
        return fail("an exponential sweep needs values above 0");
      s.sweeps.push_back(sw);
    } else {
      return fail("unknown command \"" + cmd + "\"");
    }
  }
  // No command follows the last pattern to close it, so its length is checked here.
  if (open >= 0) {
    std::string e = CheckPatternLength(s.patterns[open], filled);
    if (!e.empty()) return "line " + std::to_string(openLine) + ": " + e;
  }
  if (!haveTempo) return "the score has no tempo line";
  if (!haveLength) return "the score has no length line";
  // ScoreSweepValue stops at the first sweep that starts too late, so it relies on this order. The
  // sort is stable: of two sweeps starting on the same beat, the later line wins.
  std::stable_sort(s.sweeps.begin(), s.sweeps.end(),
                   [](const Sweep& a, const Sweep& b) { return a.fromBeat < b.fromBeat; });
  out = s;
  return "";
}

// Beat 0 falls at startMs. With 500 ms beats and a start of 200 ms, beat 4 is at 2.2 s.
double ScoreBeatSeconds(const Score& s, double beat) {
  return (s.startMs + s.beatMs * beat) / 1000.0;
}

std::vector<NoteEvent> ScoreNotes(const Score& s) {
  std::vector<NoteEvent> notes;
  // Seeds are numbered in placement order before the sort, so the same score always gives the same
  // seeds, while an added note shifts those of the notes expanded after it.
  uint32_t seed = 1;
  for (const Placement& pl : s.placements) {
    const Pattern& p = s.patterns[pl.pattern];
    const Instrument& ins = s.instruments[p.instrument];
    // A pattern of 4 beats in 16 steps has steps of 0.25 beats.
    double stepBeats = p.beats / p.steps;
    double gain = DbToGain(pl.gainDb);
    for (int r = 0; r < pl.repeats; ++r) {
      // Repeats follow end to end: a pattern of 4 beats placed at beat 8 starts its third round at
      // beat 16.
      double base = pl.beat + r * p.beats;
      for (const PatternNote& n : p.notes) {
        NoteEvent e;
        e.instrument = p.instrument;
        e.start = ScoreBeatSeconds(s, base + n.step * stepBeats);
        e.length = ScoreBeatSeconds(s, base + (n.step + n.steps) * stepBeats) - e.start;
        e.velocity = n.velocity * gain;
        // octave may be fractional and is rounded to semitones, so 0.5 shifts by 6.
        int shift = pl.transpose + static_cast<int>(std::lround(ins.params.octave * 12));
        // A drum hit gives one event without a pitch; the loop below then has nothing to add. A
        // chord gives one event per note, each with its own seed.
        if (n.notes.empty()) {
          e.seed = seed++;
          notes.push_back(e);
        }
        for (int midi : n.notes) {
          // Notes shifted out of the MIDI range are moved to its edge, not dropped.
          e.note = std::clamp(midi + shift, 0, 127);
          e.seed = seed++;
          notes.push_back(e);
        }
      }
    }
  }
  // Events with the same start keep their placement order.
  std::stable_sort(notes.begin(), notes.end(),
                   [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
  return notes;
}

// The latest sweep to have started decides, even if an earlier one is still running. Past its end
// its last value holds until another starts; before the first one, fallback applies.
double ScoreSweepValue(const Score& s, int instrument, SweepParam param, double t,
                       double fallback) {
  const Sweep* last = nullptr;
  for (const Sweep& sw : s.sweeps) {
    if (sw.instrument != instrument || sw.param != param) continue;
    if (ScoreBeatSeconds(s, sw.fromBeat) > t) break;
    last = &sw;
  }
  if (!last) return fallback;
  double t0 = ScoreBeatSeconds(s, last->fromBeat), t1 = ScoreBeatSeconds(s, last->toBeat);
  // Also catches sweeps of no length, which would otherwise divide by 0 below.
  if (t >= t1 || t1 <= t0) return last->to;
  double f = (t - t0) / (t1 - t0);
  // Equal times give equal ratios: halfway from 200 to 3200 this gives 800, where the straight
  // line gives 1700.
  if (last->exponential) return last->from * std::pow(last->to / last->from, f);
  return last->from + (last->to - last->from) * f;
}
