// sound_file.cpp — libsndfile in and out, and the Ogg serial fix-up.
#include "tools/synth/sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Moves stereo audio between memory and disk through libsndfile, reporting failure as a message
// and success as an empty string. Both writers go through WriteFile, which interleaves the two
// sides in blocks. The Ogg path then continues: it encodes to a temporary file, reads that back,
// has OggSetSerial patch and re-checksum each page in memory, and renames the result onto the
// target. Reading checks the header's claims before allocating and fills the caller's buffer only
// once all frames have arrived.
constexpr sf_count_t kMaxFrames = sf_count_t{3600} * 192000;

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, no reflection, initial value 0.
uint32_t OggCrc(const uint8_t* data, size_t n) {
  static uint32_t table[256];
  static bool ready = false;
  // Filled on the first call and kept. Each entry is the remainder of one byte value after eight
  // shifts, which lets the loop below take a whole byte per step.
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      table[i] = r;
    }
    ready = true;
  }
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

// Low byte first whatever the host's order, as Ogg stores its numbers: 0x436C6E74 goes out as 74
// 6E 6C 43.
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The frame count comes from the left side, so the right must be at least as long. A negative
// quality leaves the encoder's setting alone.
std::string WriteFile(const std::string& path, SF_INFO info, const StereoBuffer& b,
                      double quality) {
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return path + ": " + sf_strerror(nullptr);
  if (quality >= 0) sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  const size_t chunk = 4096;
  std::vector<float> inter(chunk * 2);
  for (size_t at = 0; at < b.left.size(); at += chunk) {
    size_t n = std::min(chunk, b.left.size() - at);
    for (size_t i = 0; i < n; ++i) {
      inter[2 * i] = b.left[at + i];
      inter[2 * i + 1] = b.right[at + i];
    }
    if (sf_writef_float(f, inter.data(), static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n)) {
      std::string e = path + ": " + sf_strerror(f);
      sf_close(f);
      return e;
    }
  }
  if (sf_close(f) != 0) return path + ": could not finish the file";
  return "";
}

}  // namespace

bool OggSetSerial(std::vector<uint8_t>& bytes, uint32_t serial) {
  // Patching a copy keeps the caller's bytes whole if a later page turns out malformed.
  std::vector<uint8_t> out = bytes;
  size_t at = 0;
  while (at < out.size()) {
    if (out.size() - at < 27 || out[at] != 'O' || out[at + 1] != 'g' || out[at + 2] != 'g' ||
        out[at + 3] != 'S')
      return false;
    size_t segments = out[at + 26];
    if (out.size() - at < 27 + segments) return false;
    // Each segment adds one length byte to the header and that many bytes to the body: lengths 255
    // and 40 make a page of 27 + 2 + 295 = 324 bytes.
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += out[at + 27 + i];
    size_t page = 27 + segments + body;
    if (out.size() - at < page) return false;
    PutLe32(&out[at + 14], serial);
    // The checksum covers its own field, which must read as zero while it is computed.
    PutLe32(&out[at + 22], 0);
    PutLe32(&out[at + 22], OggCrc(&out[at], page));
    at += page;
  }
  if (out.empty()) return false;
  bytes.swap(out);
  return true;
}

std::string SoundWriteOgg(const std::string& path, const StereoBuffer& b, int sampleRate,
                          double quality) {
  SF_INFO info = {};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  std::string temp = path + ".part";
  std::string e = WriteFile(temp, info, b, quality);
  if (!e.empty()) {
    std::remove(temp.c_str());
    return e;
  }
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(temp, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(temp.c_str());
  if (!OggSetSerial(bytes, SoundOggSerial)) return path + ": the encoder wrote no Ogg stream";
  std::ofstream out(temp, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing here flushes, so a late write error shows in the stream state before the rename
  // touches the target.
  out.close();
  if (!out || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return path + ": could not write the file";
  }
  return "";
}

std::string SoundWriteWav(const std::string& path, const StereoBuffer& b, int sampleRate) {
  SF_INFO info = {};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  return WriteFile(path, info, b, -1.0);
}

std::string SoundRead(const std::string& path, StereoBuffer& out, int& sampleRate) {
  SF_INFO info = {};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return path + ": " + sf_strerror(nullptr);
  if (info.channels < 1 || info.channels > 2) {
    sf_close(f);
    return path + ": " + std::to_string(info.channels) + " channels; only mono and stereo are read";
  }
  // A header may claim any length; an hour at 192 kHz is far more than any file of ours.
  if (info.frames < 0 || info.frames > kMaxFrames) {
    sf_close(f);
    return path + ": claims " + std::to_string(info.frames) + " frames, more than is read";
  }
  std::vector<float> inter(static_cast<size_t>(info.frames) * info.channels);
  sf_count_t got = sf_readf_float(f, inter.data(), info.frames);
  sf_close(f);
  if (got != info.frames) return path + ": read " + std::to_string(got) + " of " +
                                 std::to_string(info.frames) + " frames";
  StereoBufferResize(out, static_cast<size_t>(got));
  for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
    out.left[i] = inter[i * info.channels];
    // For mono the added offset is 0, so both sides take the same sample; for stereo it is 1.
    out.right[i] = inter[i * info.channels + info.channels - 1];
  }
  sampleRate = info.samplerate;
  return "";
}
