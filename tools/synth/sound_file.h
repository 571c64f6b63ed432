// sound_file.h — writing the mix as Ogg Vorbis and reading any sound file back (libsndfile).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/synth/voices.h"

// Writes b as stereo Ogg Vorbis at the given quality (0..1). The Ogg stream serial number,
// which the encoder would otherwise draw from the clock, is fixed, so the same samples always
// give the same file. Writes to path only when everything succeeded; returns an error or "".
std::string SoundWriteOgg(const std::string& path, const StereoBuffer& b, int sampleRate,
                          double quality);

// Writes b as 32-bit float WAV (for listening to a mix before it is encoded).
std::string SoundWriteWav(const std::string& path, const StereoBuffer& b, int sampleRate);

// Reads a mono or stereo file (mono is copied to both sides); returns an error or "".
std::string SoundRead(const std::string& path, StereoBuffer& out, int& sampleRate);

// Rewrites the serial number of every page of an Ogg stream and recomputes the page checksums.
// False (and bytes unchanged) when the bytes are not a sequence of well-formed Ogg pages.
bool OggSetSerial(std::vector<uint8_t>& bytes, uint32_t serial);

// The serial number our soundtrack files carry.
constexpr uint32_t SoundOggSerial = 0x436C6E74u;
