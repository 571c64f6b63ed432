// hwl_fixture.h — small HWL files built byte by byte, and a scratch folder to put them in.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/hwl_format.h"

namespace hwltest {
namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// The complete grey file of 2 x 2 pixels, L = 0, b = 8, that decodes to 10, 20 / 30, 40.
inline Bytes WorkedExampleFile() {
  return {0x48, 0x57, 0x4C, 0x02, 0x00, 0x02, 0x00, 0x08, 0x00,  // magic, size, depth, L
          0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // symbols
          0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // values
          0x08, 0x00, 0x00,                                                  // value widths
          0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x29, 0x40,  // 12.75, level 0 details
          0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x14, 0x40,  // 5.1, approximation
          0x3E, 0xFF, 0x80, 0xFF};
}

// Header, then each scale table, then each plane's packed symbol and value bytes.
inline Bytes BuildHwl(const HwlHeader& header, const std::vector<std::vector<double>>& tables,
                      const std::vector<Bytes>& streams) {
  Bytes file(HwlHeaderSize);
  HwlStoreHeader(header, file.data());
  for (const std::vector<double>& table : tables) {
    for (double scale : table) {
      uint8_t bytes[8];
      std::memcpy(bytes, &scale, 8);  // the machines we build on are little-endian
      file.insert(file.end(), bytes, bytes + 8);
    }
  }
  for (const Bytes& stream : streams) file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

// A colour version of the worked example: the same luma, U and V all zero.
inline Bytes GreyishColourFile() {
  HwlHeader header = HwlParseHeader(WorkedExampleFile().data());
  header.bitsPerPixel = 24;
  header.symbolCount[1] = header.symbolCount[2] = 4;
  header.valueBits[1] = header.valueBits[2] = 8;
  return BuildHwl(header, {{12.75, 5.1}, {0, 0}, {0, 0}},
                  {{0x3E, 0xFF, 0x80, 0xFF}, {0x00}, {0x00}});
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder per test, removed afterwards.
struct ScratchDir {
  fs::path path;
  explicit ScratchDir(const std::string& tag) {
    path = fs::temp_directory_path() / ("cl-hwl-" + std::to_string(getpid()) + "-" + tag);
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchDir() { fs::remove_all(path); }
  std::string File(const std::string& name, const Bytes& bytes) const {
    WriteBytes(path / name, bytes);
    return (path / name).string();
  }
};
}  // namespace hwltest
