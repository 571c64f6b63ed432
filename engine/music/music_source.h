// music_source.h — the music file as an endless run of 44100 Hz stereo float frames.
//
// A source decodes the file piece by piece (never the whole file up front), starting at a byte
// offset inside it, converts whatever the file holds to the output format (mono doubled, the
// first two channels of anything wider, other rates resampled) and starts over at the end, so
// reading never runs out. A read that comes back short before the end the file announced is
// tried again (and once more after a seek to where it stopped); a stretch that still cannot be
// read is a failure (short of the last hundredth of the pass, where an estimated length may
// overshoot the stream), counted in the record, and comes out as silence up to the announced
// length, which keeps every later frame where it belongs; the next pass tries the file again
// from its start. The player ends the show where a failure begins: the silence is never
// heard as music.
#pragma once
#include <cstdint>
#include <vector>

constexpr int MusicRate = 44100;   // frames per second of everything the music layer plays
constexpr int MusicChannels = 2;   // interleaved left, right

struct sf_private_tag;  // libsndfile's SNDFILE
struct SRC_STATE_tag;   // libsamplerate's SRC_STATE

// The decoder and the resampler keep the record's address: it must not move while open.
struct MusicSource {
  int fd = -1;
  int64_t fileOffset = 0;  // where the music starts inside the file
  int64_t viewSize = 0;    // bytes from fileOffset to the end of the file
  int64_t viewPos = 0;     // the decoder's read position, counted from fileOffset
  sf_private_tag* file = nullptr;
  int fileChannels = 0;
  int fileRate = 0;
  int64_t fileFrames = 0;  // frames in one pass, at fileRate
  int64_t passPos = 0;     // frames of this pass handed on so far
  bool padding = false;    // a read failed: silence until the pass ends
  int error = 0;           // the last failure met while reading (MusicErrorFileBad), else 0
  int failures = 0;        // failures met so far: a reader sees a new one by the count
  SRC_STATE_tag* resampler = nullptr;  // only when fileRate differs from MusicRate
  std::vector<float> raw;      // one chunk as the file holds it
  std::vector<float> stereo;   // one chunk converted to stereo, at fileRate
};

// Opens Path and reads the stream that starts Offset bytes into it. Returns a MusicError code:
// 9 when the file cannot be found, 10 when what is there is not audio the decoder can read,
// 11 when it cannot be read or holds no frames, 14 for a negative offset. On failure nothing is
// left open.
int MusicSourceOpen(MusicSource* source, const char* path, int64_t offset);
// Fills Frames stereo frames at MusicRate with the next part of the endless stream. Failures
// only set source->error; the frames are always written.
void MusicSourceRead(MusicSource* source, float* dest, int frames);
// Back to the first frame, as if just opened: the stream reads the same from here as it did.
void MusicSourceRewind(MusicSource* source);
// Continues the stream at Frame of the endless stream (frames at MusicRate, passes counted),
// as a seek: the decoder jumps there, so the frames can differ by a few samples from those a
// straight read reaches. A decoder that cannot seek plays silence to the end of the pass.
void MusicSourceSeek(MusicSource* source, int64_t frame);
// Length of one pass in milliseconds (rounded down, at most INT32_MAX).
int32_t MusicSourceLengthMs(const MusicSource* source);
// Accepts a source that failed to open or was never opened.
void MusicSourceClose(MusicSource* source);
