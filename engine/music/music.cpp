// music.cpp — starting and stopping the stream, the per-frame readings.
#include "engine/music/music.h"

#include <algorithm>
#include <cstdio>

#include "engine/fatal_error.h"
#include "engine/music/music_errors.h"
#include "engine/music/music_player.h"
#include "engine/timeline/script.h"

namespace {
constexpr const char* MusicModule = "FMOD";
static_assert(SpectrumSize == SpectrumBins, "the frame's Spectrum holds one value per bin");

// Created by a start, freed by StopMusic. On a fatal exit it is left as it is: the device and
// decode threads may still be reading it while the process ends, so it must not be destroyed
// by the exit's cleanup, which is why it lives on the heap.
MusicPlayer* Player = nullptr;

// error.txt keeps the report; the line on standard error is for whoever started the program
// from a terminal, who would otherwise see it end without a word.
void Check(int code) {
  if (code == MusicErrorNone) return;
  if (MusicFile.empty()) {
    std::fprintf(stderr, "copper-lantern: %s: %s\n", MusicModule, MusicErrorText(code));
  } else {
    std::fprintf(stderr, "copper-lantern: %s: %s: %s\n", MusicModule, MusicFile.c_str(),
                 MusicErrorText(code));
  }
  FatalError(MusicModule, MusicErrorText(code));
}

// A stream that broke off while playing ends the show where the break is reached, rather than
// playing on in silence.
void CheckStream() {
  if (Player && Player->streamOpen) Check(MusicPlayerStreamFailure(Player));
}

void Start(MusicOutput output) {
  if (Player) Check(MusicErrorBusy);
  Player = new MusicPlayer;
  Check(MusicPlayerInit(Player, output));
  Check(MusicPlayerOpen(Player, MusicFile.c_str(), MusicOffset));
  Check(MusicPlayerPlay(Player));
  // A length from the script stays, even beyond the end of the stream: the music loops.
  if (MusicEndTime == 0) MusicEndTime = MusicSourceLengthMs(&Player->source);
}
}  // namespace

void StartMusic(bool enabled) { Start(enabled ? MusicOutput::Device : MusicOutput::Silent); }

void StartMusicVirtual() { Start(MusicOutput::Virtual); }

void StartMusicClock(bool virtualClock) {
  if (Player) Check(MusicErrorBusy);
  Player = new MusicPlayer;
  Check(MusicPlayerInit(Player, virtualClock ? MusicOutput::Virtual : MusicOutput::Silent));
  if (!virtualClock) MusicPlayerStartClock(Player);
}

void SeekMusic(int32_t ms) {
  if (Player) MusicPlayerSeek(Player, ms);
}

void PauseMusic(bool paused) {
  if (Player) MusicPlayerPause(Player, paused);
}

void SetVirtualMusicPosition(int32_t ms) {
  if (Player) MusicPlayerSetVirtualPosition(Player, ms);
}

void EnableSpectrum() {
  // A clock without a stream has nothing to analyse: its spectrum stays zero.
  if (Player && Player->streamOpen) Player->spectrumOn = true;
}

int32_t ReadDemoClock() {
  if (!Player) return 0;
  int32_t ms = MusicPlayerReadClock(Player);
  CheckStream();
  return ms;
}

void ReadSpectrum(float* dest) {
  if (Player) {
    MusicPlayerReadSpectrum(Player, dest);
    CheckStream();
  } else {
    std::fill(dest, dest + SpectrumSize, 0.0f);
  }
}

int32_t MusicStreamLength() { return Player ? MusicSourceLengthMs(&Player->source) : 0; }

void StopMusicAtExit() {
  // Player stays allocated and pointed to: the paused device thread still belongs to it.
  if (Player) MusicPlayerSilence(Player);
}

void StopMusic() {
  if (!Player) return;
  MusicPlayerClose(Player);
  delete Player;
  Player = nullptr;
}

int ReopenMusic(int32_t ms, bool paused) {
  if (!Player) return MusicErrorUninitialized;
  // The file is tried on its own first, so a bad save never stops the stream that plays.
  MusicSource trial;
  int code = MusicSourceOpen(&trial, MusicFile.c_str(), MusicOffset);
  MusicSourceClose(&trial);
  if (code != MusicErrorNone) return code;
  MusicOutput output = Player->output;
  bool spectrumOn = Player->spectrumOn;
  StopMusic();
  Player = new MusicPlayer;
  code = MusicPlayerInit(Player, output);
  if (code == MusicErrorNone) code = MusicPlayerOpen(Player, MusicFile.c_str(), MusicOffset);
  if (code == MusicErrorNone) code = MusicPlayerPlay(Player);
  if (code != MusicErrorNone) {
    // The file changed between the trial and the open: the clock runs on alone.
    StopMusic();
    Player = new MusicPlayer;
    MusicPlayerInit(Player, output == MusicOutput::Virtual ? MusicOutput::Virtual : MusicOutput::Silent);
    if (output != MusicOutput::Virtual) MusicPlayerStartClock(Player);
  }
  Player->spectrumOn = spectrumOn && Player->streamOpen;
  if (output == MusicOutput::Virtual)
    MusicPlayerSetVirtualPosition(Player, ms);
  else
    MusicPlayerSeek(Player, ms);
  MusicPlayerPause(Player, paused);
  return code;
}
