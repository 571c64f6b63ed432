// music_player.cpp — decode thread, device feed, clock and spectrum readings.
#include "engine/music/music_player.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <system_error>

#include "engine/music/music_errors.h"
#include "platform/audio.h"

namespace {
// How often the decode thread looks at the play position; far below the 800 ms it keeps.
constexpr std::chrono::milliseconds DecodePoll(10);

// Keeps the first failure since the watch started.
void NoteFailure(MusicPlayer* player, int64_t frame) {
  if (player->failedFrame.load() >= 0) return;
  player->failedCode.store(player->source.error);
  player->failedFrame.store(frame);
}

void StartFailureWatch(MusicPlayer* player) {
  player->failedFrame.store(-1);
  player->failedCode.store(MusicErrorNone);
}

// Decodes whole chunks until frame Target is in the ring. Chunks are always the same size
// from frame 0 on, so the stream comes out identical on every output.
void DecodeUntil(MusicPlayer* player, int64_t target) {
  while (player->decoded < target) {
    int failures = player->source.failures;
    MusicSourceRead(&player->source, player->chunk.data(), MusicDecodeFrames);
    if (player->source.failures != failures) NoteFailure(player, player->decoded);
    std::lock_guard<std::mutex> guard(player->lock);
    MusicRingWrite(&player->ring, player->chunk.data(), MusicDecodeFrames);
    player->decoded += MusicDecodeFrames;
  }
}

// The frame the output is taking now: what the device has been handed, or where the steady
// clock has got to on the silent output.
int64_t PlayFrame(MusicPlayer* player) {
  std::lock_guard<std::mutex> guard(player->lock);
  if (player->paused) return player->heldFrame;
  if (player->output == MusicOutput::Device) return player->delivered;
  return MusicClockRead(&player->clock, PlatformAudioMicros());
}

void DecodeLoop(MusicPlayer* player) {
  for (;;) {
    DecodeUntil(player, PlayFrame(player) + MusicAheadFrames);
    std::unique_lock<std::mutex> wait(player->wakeLock);
    if (player->wake.wait_for(wait, DecodePoll, [player] { return player->quit; })) return;
  }
}

void FillDevice(void* user, float* frames, int frameCount) {
  MusicPlayer* player = static_cast<MusicPlayer*>(user);
  int64_t now = PlatformAudioMicros();
  std::lock_guard<std::mutex> guard(player->lock);
  if (player->paused) {
    std::fill(frames, frames + size_t(frameCount) * MusicChannels, 0.0f);
    return;
  }
  // Frames the decoder has not reached play as silence; the stream does not wait for them,
  // so the clock keeps time with the device.
  MusicRingCopy(&player->ring, player->delivered, frameCount, frames);
  // The device asks for the next buffer as it starts playing the one before.
  MusicClockCorrect(&player->clock, player->delivered - player->deviceBufferFrames, now);
  player->delivered += frameCount;
}

// Frame number of a millisecond position: the first frame at or after it.
int64_t FrameAt(int32_t ms) { return int64_t(ms) * MusicRate / 1000; }

// The first frame whose millisecond is Ms: a seek lands there, so the clock reads Ms exactly.
int64_t SeekFrameAt(int32_t ms) { return (int64_t(ms) * MusicRate + 999) / 1000; }

int32_t MsAt(int64_t frame) {
  return int32_t(std::min<int64_t>(frame * 1000 / MusicRate, INT32_MAX));
}

// The virtual output decodes on demand. A position before what the ring still holds starts
// the stream over from frame 0, which reproduces the same frames.
void DecodeForVirtual(MusicPlayer* player, int64_t frame) {
  int64_t first = std::max<int64_t>(0, frame - SpectrumWindowFrames);
  if (first < MusicRingOldest(&player->ring)) {
    StartFailureWatch(player);
    int failures = player->source.failures;
    MusicSourceRewind(&player->source);
    if (player->source.failures != failures) NoteFailure(player, 0);
    MusicRingReset(&player->ring);
    player->decoded = 0;
  }
  DecodeUntil(player, frame);
}

bool StartDecoder(MusicPlayer* player) {
  try {
    player->decoder = std::thread(DecodeLoop, player);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void StopDecoder(MusicPlayer* player) {
  if (!player->decoder.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(player->wakeLock);
    player->quit = true;
  }
  player->wake.notify_one();
  player->decoder.join();
  player->quit = false;
}
}  // namespace

int MusicPlayerInit(MusicPlayer* player, MusicOutput output) {
  player->output = output;
  if (output != MusicOutput::Device) return MusicErrorNone;
  if (!PlatformOpenAudio(MusicRate, MusicChannels, MusicDeviceBufferFrames, FillDevice, player))
    return MusicErrorInit;
  player->deviceOpen = true;
  player->deviceBufferFrames = PlatformAudioBufferFrames();
  return MusicErrorNone;
}

int MusicPlayerOpen(MusicPlayer* player, const char* path, int64_t offset) {
  int code = MusicSourceOpen(&player->source, path, offset);
  if (code != MusicErrorNone) return code;
  player->streamOpen = true;
  if (!MusicSpectrumCreate(&player->spectrum)) return MusicErrorMemory;
  MusicRingCreate(&player->ring, MusicRingFrames);
  player->chunk.assign(size_t(MusicDecodeFrames) * MusicChannels, 0.0f);
  player->window.assign(size_t(SpectrumWindowFrames) * MusicChannels, 0.0f);
  return MusicErrorNone;
}

int MusicPlayerPlay(MusicPlayer* player) {
  DecodeUntil(player, MusicAheadFrames);
  if (player->source.error != MusicErrorNone) return player->source.error;
  if (player->output == MusicOutput::Virtual) return MusicErrorNone;
  if (player->output == MusicOutput::Silent) {
    std::lock_guard<std::mutex> guard(player->lock);
    MusicClockAnchor(&player->clock, 0, PlatformAudioMicros());
  }
  if (!StartDecoder(player)) return MusicErrorPlay;
  if (player->output == MusicOutput::Device) PlatformStartAudio();
  return MusicErrorNone;
}

int32_t MusicPlayerReadClock(MusicPlayer* player) {
  if (player->output == MusicOutput::Virtual) {
    player->clockMs = player->virtualMs;
  } else {
    std::lock_guard<std::mutex> guard(player->lock);
    player->clockMs = MsAt(player->paused ? player->heldFrame
                                          : MusicClockRead(&player->clock, PlatformAudioMicros()));
  }
  player->clockRead = true;
  return player->clockMs;
}

void MusicPlayerStartClock(MusicPlayer* player) {
  std::lock_guard<std::mutex> guard(player->lock);
  MusicClockAnchor(&player->clock, 0, PlatformAudioMicros());
}

void MusicPlayerSeek(MusicPlayer* player, int32_t ms) {
  ms = std::max(ms, 0);
  if (player->output == MusicOutput::Virtual) {
    player->virtualMs = ms;
    return;
  }
  // The decode thread reads the source outside the lock, so it stops while the source moves.
  bool decoding = player->decoder.joinable();
  StopDecoder(player);
  int64_t frame = SeekFrameAt(ms);
  // Decoding starts a spectrum window early, so the first spectrum after the seek is whole.
  int64_t from = std::max<int64_t>(0, frame - SpectrumWindowFrames);
  StartFailureWatch(player);
  if (player->streamOpen) {
    int failures = player->source.failures;
    MusicSourceSeek(&player->source, from);
    if (player->source.failures != failures) NoteFailure(player, from);
  }
  {
    std::lock_guard<std::mutex> guard(player->lock);
    if (player->streamOpen) MusicRingResetAt(&player->ring, from);
    player->decoded = from;
    player->delivered = frame;
    player->heldFrame = frame;
    // A fresh clock: a backward seek must not be held up by the old readings.
    player->clock = MusicClock{};
    MusicClockAnchor(&player->clock, frame, PlatformAudioMicros());
    player->clock.lastFrame = frame;
  }
  if (!player->streamOpen) return;
  DecodeUntil(player, frame + MusicAheadFrames);
  if (decoding) StartDecoder(player);
}

void MusicPlayerPause(MusicPlayer* player, bool paused) {
  if (player->output == MusicOutput::Virtual || paused == player->paused) return;
  if (paused) {
    std::lock_guard<std::mutex> guard(player->lock);
    player->heldFrame = MusicClockRead(&player->clock, PlatformAudioMicros());
    player->paused = true;
    return;
  }
  int32_t ms = MsAt(player->heldFrame);
  {
    std::lock_guard<std::mutex> guard(player->lock);
    player->paused = false;
  }
  MusicPlayerSeek(player, ms);
}

int MusicPlayerStreamFailure(const MusicPlayer* player) {
  int64_t at = player->failedFrame.load();
  if (at < 0 || FrameAt(player->clockMs) < at) return MusicErrorNone;
  return player->failedCode.load();
}

void MusicPlayerSetVirtualPosition(MusicPlayer* player, int32_t ms) { player->virtualMs = ms; }

void MusicPlayerReadSpectrum(MusicPlayer* player, float* dest) {
  if (!player->spectrumOn) {
    std::fill(dest, dest + SpectrumBins, 0.0f);
    return;
  }
  if (!player->clockRead) MusicPlayerReadClock(player);
  int64_t frame = FrameAt(player->clockMs);
  if (player->output == MusicOutput::Virtual) DecodeForVirtual(player, frame);
  {
    std::lock_guard<std::mutex> guard(player->lock);
    MusicRingCopy(&player->ring, frame - SpectrumWindowFrames, SpectrumWindowFrames,
                  player->window.data());
  }
  MusicSpectrumCompute(&player->spectrum, player->window.data(), dest);
}

void MusicPlayerSilence(MusicPlayer* player) {
  if (player->deviceOpen) PlatformSilenceAudio();
  StopDecoder(player);
}

void MusicPlayerClose(MusicPlayer* player) {
  // The device first: once it is closed no callback touches the ring again.
  if (player->deviceOpen) PlatformCloseAudio();
  player->deviceOpen = false;
  StopDecoder(player);
  MusicSourceClose(&player->source);
  MusicSpectrumFree(&player->spectrum);
  MusicRingFree(&player->ring);
}
