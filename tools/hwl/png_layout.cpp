// png_layout.cpp — the chunk walk: length, type, data, CRC, from byte 8 to IEND.
#include "tools/hwl/png_layout.h"

#include <array>
#include <cstdio>

namespace {
constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Chunk lengths above this are invalid, whatever the file holds.
constexpr uint32_t MaxChunkLength = 0x7fffffffu;
constexpr size_t ChunkHeaderBytes = 8;  // length, type
constexpr size_t CrcBytes = 4;

// Reads four bytes unchecked, so callers make sure they are there. The casts come before the
// shifts because a promoted int would overflow for a first byte of 0x80 or more.
uint32_t LoadBigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The CRC-32 of PNG chunks (polynomial 0xedb88320, as zlib's).
uint32_t Crc32(const uint8_t* data, size_t size) {
  // Built on the first call and kept: entry n is the remainder of byte n after eight one-bit
  // steps, so the loop below handles a whole byte per lookup.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t = {};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

// The chunk's four type letters, or their bytes in hex when they are not letters.
std::string ChunkName(const uint8_t* type) {
  bool letters = true;
  for (int i = 0; i < 4; ++i) {
    // Explicit ASCII ranges keep the result independent of the locale, and bytes outside them
    // never reach the message raw.
    const bool letter = (type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z');
    letters = letters && letter;
  }
  if (letters) return std::string(reinterpret_cast<const char*>(type), 4);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", type[0], type[1], type[2], type[3]);
  return std::string("of type 0x") + hex;
}

std::string At(const std::string& name, size_t offset) {
  return "chunk " + name + " at byte " + std::to_string(offset);
}
}  // namespace

bool PngHasSignature(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < sizeof Signature) return false;
  for (size_t i = 0; i < sizeof Signature; ++i)
    if (bytes[i] != Signature[i]) return false;
  return true;
}

std::string PngLayoutProblem(const std::vector<uint8_t>& bytes) {
  if (!PngHasSignature(bytes)) return "no PNG signature";
  size_t offset = sizeof Signature;
  for (bool first = true;; first = false) {
    // Cannot wrap: the signature check covers the first pass, and the length check below keeps
    // each later offset within the file.
    const size_t left = bytes.size() - offset;
    if (left == 0) return "the file ends before its IEND chunk";
    if (left < ChunkHeaderBytes)
      return "the file ends inside the chunk header at byte " + std::to_string(offset);
    const uint8_t* chunk = bytes.data() + offset;
    const uint32_t length = LoadBigEndian(chunk);
    const std::string name = ChunkName(chunk + 4);
    if (length > MaxChunkLength)
      return At(name, offset) + " announces " + std::to_string(length) +
             " bytes, more than a chunk may hold";
    // Must precede the CRC reads, which trust the length. With 12 bytes left, 4 follow the header:
    // length 0 fits with its CRC, length 1 needs 5 and is reported.
    if (uint64_t(length) + CrcBytes > left - ChunkHeaderBytes)
      return At(name, offset) + " announces " + std::to_string(length) + " bytes; " +
             std::to_string(left - ChunkHeaderBytes) + " are left in the file";
    if (first && name != "IHDR") return At(name, offset) + " comes before IHDR";
    const uint32_t stored = LoadBigEndian(chunk + ChunkHeaderBytes + length);
    // The CRC covers type and data but not the length field, hence the start at chunk + 4.
    if (Crc32(chunk + 4, length + 4) != stored) return At(name, offset) + " has a bad CRC";
    // Bytes after IEND are not looked at.
    if (name == "IEND") return std::string();
    // An IHDR with 13 data bytes at byte 8 takes 8 + 13 + 4 = 25, so the next chunk starts at byte
    // 33.
    offset += ChunkHeaderBytes + length + CrcBytes;
  }
}
