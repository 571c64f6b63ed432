// music_source.cpp — decoding with libsndfile, rate conversion with libsamplerate.
#include "engine/music/music_source.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "engine/music/music_errors.h"
#include "platform/system.h"

namespace {
// Frames decoded per call into the file; small enough that a chunk of a wide file stays small.
constexpr int ChunkFrames = 1024;
// Reads in a row that give nothing before the decoder counts as stuck at this position.
constexpr int MaxIdleReads = 3;
// A stream may end this fraction of its announced length early without a failure: libsndfile
// estimates the length of an MP3 without a length header from its size and bit rate, and
// overshoots by up to a few tenths of a percent (154 ms of a 102 s file).
constexpr int64_t EstimateSlack = 100;
// libsamplerate converts within this factor either way.
constexpr double MaxRateRatio = 256.0;

// The decoder sees only the bytes from the offset on, as if they were the whole file.
sf_count_t ViewLength(void* user) { return static_cast<MusicSource*>(user)->viewSize; }

sf_count_t ViewSeek(sf_count_t offset, int whence, void* user) {
  MusicSource* source = static_cast<MusicSource*>(user);
  sf_count_t base = whence == SEEK_CUR ? source->viewPos
                    : whence == SEEK_END ? source->viewSize
                                         : 0;
  // A header's wild numbers must not overflow the position.
  if (offset > 0 && base > INT64_MAX - offset) return -1;
  sf_count_t target = base + offset;
  if (target < 0) return -1;
  source->viewPos = target;
  return target;
}

sf_count_t ViewRead(void* dest, sf_count_t count, void* user) {
  MusicSource* source = static_cast<MusicSource*>(user);
  sf_count_t left = std::max<sf_count_t>(0, source->viewSize - source->viewPos);
  count = std::min(count, left);
  char* out = static_cast<char*>(dest);
  sf_count_t done = 0;
  while (done < count) {
    int64_t n = SystemReadAt(source->fd, out + done, count - done,
                             source->fileOffset + source->viewPos + done);
    if (n <= 0) break;  // a failed or short read ends the data; the decoder sees it as such
    done += n;
  }
  source->viewPos += done;
  return done;
}

sf_count_t ViewWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t ViewTell(void* user) { return static_cast<MusicSource*>(user)->viewPos; }

int OpenErrorCode(int openErrno) {
  switch (openErrno) {
    case ENOENT: case ENOTDIR: case ENAMETOOLONG: case ELOOP:
      return MusicErrorFileNotFound;
    default:
      return MusicErrorFileBad;
  }
}

// Copies Frames frames of the file's layout into stereo: mono goes to both sides, anything
// wider gives its first two channels.
void ToStereo(const float* raw, int channels, int frames, float* dest) {
  for (int i = 0; i < frames; ++i) {
    const float* frame = raw + size_t(i) * size_t(channels);
    dest[2 * i] = frame[0];
    dest[2 * i + 1] = channels > 1 ? frame[1] : frame[0];
  }
}

SNDFILE* OpenDecoder(MusicSource* source, SF_INFO* format) {
  SF_VIRTUAL_IO io = {ViewLength, ViewSeek, ViewRead, ViewWrite, ViewTell};  // copied on open
  source->viewPos = 0;
  *format = SF_INFO{};
  return sf_open_virtual(&io, SFM_READ, format, source);
}

// Back to the file's first frame. A decoder that a failed seek left unable to go back (FLAC
// past a cut) is opened afresh; when that fails too, the pass plays as silence and the next
// pass end tries again.
void RestartPass(MusicSource* source) {
  source->passPos = 0;
  if (source->file && sf_seek(source->file, 0, SEEK_SET) != 0) {
    sf_close(source->file);
    SF_INFO format;
    source->file = OpenDecoder(source, &format);
  }
  source->padding = !source->file || sf_seek(source->file, 0, SEEK_SET) != 0;
  if (source->padding) {
    source->error = MusicErrorFileBad;
    ++source->failures;
  }
}

// Reads Want frames of the file at the pass position into raw; fewer only when the decoder
// gives up for good. A decoder may end a read early and still have more: libsndfile's Opus
// reader stops at a page whose granule position falls short of its packets' samples (ffmpeg
// writes such pages when its input's timestamps jump), drops that page's last packet (20 ms)
// and reads on from the next page. One that has reached its own end that way, before the end
// the file announced, comes back with a seek to the frame it owes.
int ReadChunk(MusicSource* source, int want) {
  int got = 0;
  int idle = 0;
  bool sought = false;
  while (got < want) {
    float* into = source->raw.data() + size_t(got) * size_t(source->fileChannels);
    sf_count_t n = sf_readf_float(source->file, into, want - got);
    if (n > 0) {
      got += int(n);
      idle = 0;
      continue;
    }
    if (++idle < MaxIdleReads) continue;
    if (sought || sf_seek(source->file, source->passPos + got, SEEK_SET) < 0) break;
    sought = true;
    idle = 0;
  }
  return got;
}

// The endless stream at the file's own rate: Frames stereo frames into Dest.
void ReadFileFrames(MusicSource* source, float* dest, int frames) {
  if (source->fileFrames <= 0) {  // never opened: nothing to loop over
    std::fill(dest, dest + 2 * frames, 0.0f);
    return;
  }
  int done = 0;
  while (done < frames) {
    if (source->passPos >= source->fileFrames) RestartPass(source);
    int want = int(std::min<int64_t>({int64_t(frames - done), int64_t(ChunkFrames),
                                      source->fileFrames - source->passPos}));
    int got = 0;
    if (!source->padding) {
      got = ReadChunk(source, want);
      ToStereo(source->raw.data(), source->fileChannels, got, dest + 2 * done);
      if (got < want) {
        // Short of what the file announced: truncated or unreadable from here on, unless the
        // stream ends within the last hundredth, where an estimated length may overshoot.
        source->padding = true;
        if (source->fileFrames - (source->passPos + got) > source->fileFrames / EstimateSlack) {
          source->error = MusicErrorFileBad;
          ++source->failures;
        }
      }
    }
    std::fill(dest + 2 * (done + got), dest + 2 * (done + want), 0.0f);
    done += want;
    source->passPos += want;
  }
}

long FeedResampler(void* user, float** data) {
  MusicSource* source = static_cast<MusicSource*>(user);
  ReadFileFrames(source, source->stereo.data(), ChunkFrames);
  *data = source->stereo.data();
  return ChunkFrames;
}

double RateRatio(const MusicSource* source) { return double(MusicRate) / source->fileRate; }
}  // namespace

int MusicSourceOpen(MusicSource* source, const char* path, int64_t offset) {
  *source = MusicSource{};
  if (offset < 0) return MusicErrorInvalidParam;
  source->fd = SystemOpenRead(path);
  if (source->fd < 0) return OpenErrorCode(errno);
  int64_t fileSize = 0;
  if (!SystemRegularFileSize(source->fd, &fileSize)) {
    MusicSourceClose(source);
    return MusicErrorFileNotFound;
  }
  source->fileOffset = offset;
  source->viewSize = std::max<int64_t>(0, fileSize - offset);

  SF_INFO format;
  source->file = OpenDecoder(source, &format);
  if (!source->file) {
    int code = sf_error(nullptr) == SF_ERR_SYSTEM ? MusicErrorFileBad : MusicErrorFileFormat;
    MusicSourceClose(source);
    return code;
  }
  int code = MusicErrorNone;
  if (format.channels <= 0 || format.samplerate <= 0) {
    code = MusicErrorFileFormat;
  } else if (format.frames <= 0 || format.frames == SF_COUNT_MAX) {
    // Nothing to play, or a length the decoder cannot tell (a cut-off stream): neither can
    // loop or set the end of the show.
    code = MusicErrorFileBad;
  } else {
    double ratio = double(MusicRate) / format.samplerate;
    if (ratio > MaxRateRatio || ratio < 1.0 / MaxRateRatio) code = MusicErrorFileFormat;
  }
  if (code != MusicErrorNone) {
    MusicSourceClose(source);
    return code;
  }
  source->fileChannels = format.channels;
  source->fileRate = format.samplerate;
  source->fileFrames = format.frames;
  source->raw.assign(size_t(ChunkFrames) * size_t(format.channels), 0.0f);
  source->stereo.assign(size_t(ChunkFrames) * MusicChannels, 0.0f);
  if (source->fileRate != MusicRate) {
    // The medium sinc converter keeps 90% of the band: a 22050 Hz file keeps its 9 kHz.
    int failure = 0;
    source->resampler = src_callback_new(FeedResampler, SRC_SINC_MEDIUM_QUALITY, MusicChannels,
                                         &failure, source);
    if (!source->resampler) {
      MusicSourceClose(source);
      return MusicErrorMemory;
    }
  }
  return MusicErrorNone;
}

void MusicSourceRead(MusicSource* source, float* dest, int frames) {
  if (!source->resampler) {
    ReadFileFrames(source, dest, frames);
    return;
  }
  long got = src_callback_read(source->resampler,
                               RateRatio(source), frames, dest);
  got = std::max(0L, got);
  if (got < frames) {
    source->error = MusicErrorFileBad;
    ++source->failures;
    std::fill(dest + 2 * got, dest + 2 * frames, 0.0f);
  }
}

void MusicSourceRewind(MusicSource* source) {
  // A fresh decoder rather than a seek: some decoders come back from a seek a few samples
  // different, and a rewound stream must read exactly as it did the first time.
  if (source->file) sf_close(source->file);
  SF_INFO format;
  source->file = OpenDecoder(source, &format);
  RestartPass(source);
  if (source->resampler) src_reset(source->resampler);
}

void MusicSourceSeek(MusicSource* source, int64_t frame) {
  if (source->fileFrames <= 0 || !source->file) return;
  int64_t filePos = source->resampler ? frame * source->fileRate / MusicRate : frame;
  filePos %= source->fileFrames;
  source->passPos = filePos;
  source->padding = sf_seek(source->file, filePos, SEEK_SET) < 0;
  if (source->padding) {
    source->error = MusicErrorFileBad;
    ++source->failures;
  }
  if (source->resampler) src_reset(source->resampler);
}

int32_t MusicSourceLengthMs(const MusicSource* source) {
  if (source->fileRate <= 0) return 0;
  // Split so that no header's frame count can overflow the product.
  int64_t ms = source->fileFrames / source->fileRate * 1000 +
               source->fileFrames % source->fileRate * 1000 / source->fileRate;
  return int32_t(std::min<int64_t>(ms, INT32_MAX));
}

void MusicSourceClose(MusicSource* source) {
  if (source->resampler) src_delete(source->resampler);
  if (source->file) sf_close(source->file);
  SystemCloseFile(source->fd);
  *source = MusicSource{};
}
