// score.h — the text score the synthesiser plays: instruments, step patterns, where the
// patterns are played, and parameter sweeps. The format is described at the top of
// assets/soundtrack.score; ScoreParse is its only reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/synth/dsp.h"

enum class InstrumentKind { Synth, Kick, Snare, Clap, Hat };

// Every field has a default, so an instrument line names only what differs.
struct InstrumentParams {
  // mixing
  double gain = 0;       // dB
  double pan = 0;        // -1 left .. 1 right
  double width = 0.6;    // stereo spread of unison voices, 0..1
  double reverb = 0;     // send to the shared reverb, 0..1
  double delay = 0;      // send to the shared ping-pong delay, 0..1
  double duck = 0;       // depth of the pump that the trigger instrument's hits cause, 0..1
  double highpass = 0;   // Hz, 0 = off; keeps pads and leads out of the bass's way
  double trigger = 0;    // 1: this instrument's hits drive the ducking
  double humanize = 0;   // random velocity spread, 0..1
  // synthesiser voice
  Wave wave = Wave::Saw;
  Wave wave2 = Wave::None;
  double mix2 = 0.5;     // level of the second oscillator
  double detune2 = 0;    // cents
  double octave = 0;     // shifts every note of the instrument
  double octave2 = 0;    // second oscillator against the first
  double voices = 1;     // unison copies of each oscillator, 1..9
  double spread = 0;     // cents between the outermost unison copies
  double sub = 0;        // sine one octave below, level
  double attack = 0.005, decay = 0.2, sustain = 0.7, release = 0.1;
  double cutoff = 18000; // Hz
  double res = 0;        // 0..1
  double envamount = 0;  // octaves the filter envelope opens the cutoff
  double fattack = 0.002, fdecay = 0.3, fsustain = 0;
  double keytrack = 0;   // 0..1: cutoff follows the note
  double vibrato = 0;    // cents
  double vibrate = 5;    // Hz
  double vibdelay = 0.3; // seconds before the vibrato fades in
  double drive = 0;      // soft saturation, 0..1
  // drums
  double tone = 0;       // Hz: kick end pitch, snare body, clap band, hat band centre
  double punch = 0;      // Hz: kick start pitch
  double sweep = 0.04;   // seconds: kick pitch fall
  double noise = 0.5;    // snare: noise against body; hat: noise against metal
  double q = 0.4;        // band resonance of hats and claps, 0..1
  double click = 0.2;    // kick: level of the beater click
  double ring = 0;       // hat: level of a pure ring at the band centre, the metal's loudest mode
};

struct Instrument {
  std::string name;
  InstrumentKind kind = InstrumentKind::Synth;
  InstrumentParams params;
};

// One note or hit inside a pattern. Drum hits carry no pitch (notes empty).
struct PatternNote {
  int step = 0;
  int steps = 1;           // length in steps
  std::vector<int> notes;  // MIDI numbers, several for a chord
  double velocity = 1.0;
};

struct Pattern {
  std::string name;
  int instrument = -1;
  double beats = 4;
  int steps = 16;
  std::vector<PatternNote> notes;
};

struct Placement {
  double beat = 0;
  int pattern = -1;
  int repeats = 1;
  int transpose = 0;
  double gainDb = 0;
};

enum class SweepParam { Cutoff, Gain };

// A parameter moving from one value to another between two beats; after the last sweep that
// has begun, its end value holds. Before any sweep the instrument's own setting applies.
struct Sweep {
  int instrument = -1;
  SweepParam param = SweepParam::Cutoff;
  double fromBeat = 0, toBeat = 0;
  double from = 0, to = 0;
  bool exponential = false;
};

struct ReverbSettings {
  double size = 0.8, damp = 0.3, width = 1.0, predelay = 0.02, lowcut = 250, level = 1.0;
};
struct DelaySettings {
  double beats = 0.75, feedback = 0.35, damp = 4000, level = 1.0;
};
struct MasterSettings {
  double peak = -1.5;    // dBFS the finished mix is scaled to
  double limit = 2;      // dB the loudest peak is pushed past the ceiling into the limiter
  double quality = 0.4;  // Vorbis quality, 0..1
  double fadeout = 0.5;  // seconds of fade at the very end
  double duckRelease = 0.2;
};

struct Score {
  int sampleRate = 44100;
  double beatMs = 500, startMs = 0, lengthMs = 0;
  MasterSettings master;
  ReverbSettings reverb;
  DelaySettings delay;
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  std::vector<Placement> placements;
  std::vector<Sweep> sweeps;
};

// Reads a score; on failure returns "line N: what is wrong" and leaves out unspecified.
std::string ScoreParse(const std::string& text, Score& out);

// Seconds of beat b (beats may be fractional).
double ScoreBeatSeconds(const Score& s, double beat);

// A note as the renderer sees it: absolute times, one pitch.
struct NoteEvent {
  int instrument = 0;
  double start = 0;   // seconds
  double length = 0;  // seconds the note is held
  int note = -1;      // MIDI, -1 for an unpitched hit
  double velocity = 1;
  uint32_t seed = 0;  // voice random seed, fixed per event
};
// Every note of every placement, sorted by start time.
std::vector<NoteEvent> ScoreNotes(const Score& s);

// The value of a swept parameter at time t (seconds), or fallback before any sweep.
double ScoreSweepValue(const Score& s, int instrument, SweepParam param, double t, double fallback);

// Parses a note name such as "A4", "C#3" or "Bb2" into a MIDI number (C4 = 60); -1 if not one.
int ScoreNoteNumber(const std::string& name);
