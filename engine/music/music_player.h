// music_player.h — one music stream playing on one output.
//
// The player owns the pieces of the sound layer and the threads that run them:
//   - a decode thread that keeps the ring MusicAheadFrames ahead of the play position, so the
//     file is read away from the frame loop and never decoded whole;
//   - on the device output, the device's callback, which takes frames from the ring and
//     reports its progress to the clock;
//   - the main thread, which reads the clock and the spectrum.
// The silent output plays the same stream in real time with no device: its position is the
// steady clock since the start, and the decode thread keeps ahead of it just the same. The
// virtual output has no device, no thread and no wall clock: the caller sets the position and
// the frames it needs are decoded on the spot, always from the start of the stream in the same
// steps, so every output holds the same frame under the same number.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/music/music_clock.h"
#include "engine/music/music_ring.h"
#include "engine/music/music_source.h"
#include "engine/music/music_spectrum.h"

enum class MusicOutput { Device, Silent, Virtual };

constexpr int64_t MusicAheadFrames = MusicRate * 800 / 1000;  // the 800 ms stream buffer
constexpr int MusicDecodeFrames = 4096;       // frames decoded at a time
constexpr int64_t MusicRingFrames = 65536;    // ahead + a chunk + the spectrum and device lag
constexpr int MusicDeviceBufferFrames = 1024;  // asked of the device per callback (23 ms)

static_assert(MusicRingFrames - MusicAheadFrames - MusicDecodeFrames >
                  4 * (SpectrumWindowFrames + MusicDeviceBufferFrames),
              "the ring keeps the spectrum's frames well after the device has taken them");

struct MusicPlayer {
  MusicOutput output = MusicOutput::Silent;
  bool deviceOpen = false;
  bool streamOpen = false;      // false: a clock alone, with nothing to decode
  MusicSource source;
  MusicSpectrum spectrum;
  bool spectrumOn = false;

  // Guards ring, clock and delivered, which the device callback, the decode thread and the
  // main thread share.
  std::mutex lock;
  MusicRing ring;
  MusicClock clock;
  int64_t delivered = 0;        // frames handed to the device so far
  int deviceBufferFrames = 0;
  bool paused = false;          // the device plays silence and the clock holds at heldFrame
  int64_t heldFrame = 0;

  // Written only by whoever decodes: the decode thread, or the main thread when virtual.
  int64_t decoded = 0;
  std::vector<float> chunk;
  // Where the stream failed (the first frame of the chunk that came out short) and the
  // failure's MusicError code; -1 while the stream holds. Written by whoever decodes, read by
  // the main thread; a seek or a rewind starts the watch over.
  std::atomic<int64_t> failedFrame{-1};
  std::atomic<int> failedCode{0};

  std::thread decoder;
  std::mutex wakeLock;          // guards quit
  std::condition_variable wake;
  bool quit = false;

  // Main thread only.
  int32_t virtualMs = 0;
  int32_t clockMs = 0;          // the latest clock reading, where the spectrum is taken
  bool clockRead = false;
  std::vector<float> window;    // the spectrum's frames
};

// Sets the output up; for the device output opens it (paused). Returns a MusicError code.
int MusicPlayerInit(MusicPlayer* player, MusicOutput output);
// Opens the stream Offset bytes into Path. Returns a MusicError code.
int MusicPlayerOpen(MusicPlayer* player, const char* path, int64_t offset);
// Decodes the first stretch and starts playing. A file that breaks off within that stretch
// fails here with MusicErrorFileBad. Returns a MusicError code.
int MusicPlayerPlay(MusicPlayer* player);
// The play position in milliseconds; remembered as the position of the next spectrum.
int32_t MusicPlayerReadClock(MusicPlayer* player);
// Runs the silent output's clock from 0 without a stream (nothing is decoded or heard).
void MusicPlayerStartClock(MusicPlayer* player);
// Moves the play position to Ms: the clock reads exactly Ms next (then runs on from there
// unless paused), the stream continues from there and the decoded frames ahead are refilled.
// On the virtual output it only sets the position.
void MusicPlayerSeek(MusicPlayer* player, int32_t ms);
// Holds the clock where it is and silences the device; resuming plays on from the held
// position. The virtual output's position is the caller's, so there it changes nothing.
void MusicPlayerPause(MusicPlayer* player, bool paused);
void MusicPlayerSetVirtualPosition(MusicPlayer* player, int32_t ms);
// The MusicError code of a stream failure the play position of the latest clock reading has
// reached (frames from there on could not be read and would play as silence), else
// MusicErrorNone.
int MusicPlayerStreamFailure(const MusicPlayer* player);
// The spectrum at the latest clock reading (all zero until analysis is switched on).
void MusicPlayerReadSpectrum(MusicPlayer* player, float* dest);
// Stops the device and the decode thread and frees everything; accepts any state Init, Open
// or Play left, failed or not.
void MusicPlayerClose(MusicPlayer* player);
// The end of the process: the device stops calling back and plays silence, the decode thread
// stops; the device and everything else stay for the exit to release.
void MusicPlayerSilence(MusicPlayer* player);
