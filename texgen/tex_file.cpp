// tex_file.cpp — reading, checking and replaying .tex files.
#include "texgen/tex_file.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/io_error.h"
#include "texgen/dispatch.h"

namespace {

// Converts between the bytes of a .tex file and LayerHistory records, and replays such a file into
// layer pixels. A replay fills the shared histories from disk, checks them, then runs their
// entries layer by layer in stored order. loadTexFile wraps that replay and copies layer 4 out
// while the buffers still exist. Read and check failures travel as IoError, and LayersGuard
// releases the buffers as the exception passes. Replays write process-wide generator state, so two
// must not overlap.
constexpr const char* FileNotFound = "File not found";
constexpr const char* ReadPastEnd = "Read past end of file";

// Each byte is widened before its shift because uint8_t promotes to int, where a top byte of 0x80
// or more would reach the sign bit. Bytes 64 00 00 00 (hex) give 100 on any host byte order.
uint32_t loadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeU32(uint32_t v, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string openFailureText(int error) {
  if (error == ENOENT || error == ENOTDIR) return FileNotFound;
  if (error == EACCES || error == EPERM) return "File access denied";
  return std::strerror(error);
}

// Frees the generator's buffers on every way out of a replay, unless released.
struct LayersGuard {
  bool armed = true;
  ~LayersGuard() {
    if (armed) freeLayers();
  }
};

}  // namespace

bool texLayerSizeValid(int32_t size) {
  // The lower bound matters to the bit test, since 0 & -1 is also 0. With it, 8 passes (8 & 7 = 0)
  // and 6 fails (6 & 5 = 4).
  return size >= 2 && size <= TexMaxLayerSize && (size & (size - 1)) == 0;
}

void decodeTexHistories(const uint8_t* bytes, LayerHistory out[TexLayerCount]) {
  for (int layer = 0; layer < TexLayerCount; ++layer) {
    const uint8_t* block = bytes + sizeof(LayerHistory) * layer;
    LayerHistory& h = out[layer];
    // Stored as found, even if negative or above 100; checkTexHistories must accept it before it
    // bounds a loop.
    h.count = static_cast<int32_t>(loadU32(block));
    for (int j = 0; j < TexMaxOperations; ++j) {
      h.codes[j] = static_cast<int32_t>(loadU32(block + 4 + 4 * j));
      for (int k = 0; k < 10; ++k) {
        // Parameters start at 404, after the count and 100 codes of 4 bytes. Entry 2 of layer 1
        // has its code at 4404 + 4 + 8 = 4416 and p0 at 4404 + 404 + 80 = 4888.
        const uint32_t bits = loadU32(block + 404 + 40 * j + 4 * k);
        std::memcpy(&h.params[j].p[k], &bits, sizeof bits);
      }
    }
  }
}

std::vector<uint8_t> encodeTexHistories(const LayerHistory in[TexLayerCount]) {
  std::vector<uint8_t> bytes(TexFileBytes);
  for (int layer = 0; layer < TexLayerCount; ++layer) {
    uint8_t* block = bytes.data() + sizeof(LayerHistory) * layer;
    const LayerHistory& h = in[layer];
    storeU32(static_cast<uint32_t>(h.count), block);
    for (int j = 0; j < TexMaxOperations; ++j) {
      storeU32(static_cast<uint32_t>(h.codes[j]), block + 4 + 4 * j);
      for (int k = 0; k < 10; ++k) {
        uint32_t bits;
        std::memcpy(&bits, &h.params[j].p[k], sizeof bits);
        storeU32(bits, block + 404 + 40 * j + 4 * k);
      }
    }
  }
  return bytes;
}

void readTexHistories(const std::string& fileName, LayerHistory out[TexLayerCount]) {
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) throw IoError(openFailureText(errno));
  std::vector<uint8_t> bytes(TexFileBytes);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  // Closing comes before the length test so that a short file does not leave the handle open when
  // it throws.
  const bool closed = std::fclose(file) == 0;
  // A short file counts as a read error; nothing of it is used.
  if (got != bytes.size()) throw IoError(ReadPastEnd);
  if (!closed) throw IoError(std::strerror(errno));
  // Decoding is the last step, so a failed read leaves out untouched.
  decodeTexHistories(bytes.data(), out);
}

void checkTexHistories(const std::string& fileName, const LayerHistory in[TexLayerCount]) {
  for (int layer = 0; layer < TexLayerCount; ++layer) {
    const LayerHistory& h = in[layer];
    const std::string where = fileName + ": layer " + std::to_string(layer);
    // The count is checked before the loop below uses it to index the fixed arrays.
    if (h.count < 0 || h.count > TexMaxOperations)
      throw IoError(where + ": count " + std::to_string(h.count) + " outside 0.." +
                    std::to_string(TexMaxOperations));
    for (int j = 0; j < h.count; ++j) {
      std::string problem;
      if (!checkOperation(h.codes[j], h.params[j], &problem))
        throw IoError(where + ", entry " + std::to_string(j) + ", " +
                      findOperation(h.codes[j])->name + ": " + problem);
    }
  }
}

void replayTexFile(const std::string& fileName, int32_t width, int32_t height) {
  assert(texLayerSizeValid(width) && texLayerSizeValid(height) && "layer sides are powers of two");
  LayersGuard guard;
  // Must precede the read: it clears the history counts, which would wipe a list already loaded.
  initLayers(width, height);
  readTexHistories(fileName, histories);
  checkTexHistories(fileName, histories);
  for (int layer = 0; layer < TexLayerCount; ++layer)
    for (int j = 0; j < histories[layer].count; ++j)
      runOperation(histories[layer].codes[j], histories[layer].params[j]);
  // Reached only when every operation has returned; from here the caller owns the buffers.
  guard.armed = false;
}

void loadTexFile(std::vector<uint8_t>& pixels, const std::string& fileName, int32_t width,
                 int32_t height, bool allocate) {
  const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (allocate) pixels.assign(pixelCount * 4, 0);
  assert(pixels.size() >= pixelCount * 4 && "the pixel buffer holds width x height pixels");
  replayTexFile(fileName, width, height);
  // The replay returned with its own guard disarmed, so this one takes over the release.
  LayersGuard guard;
  // Layer 4 is the picture: red * 65536 + green * 256 + blue as a little-endian word.
  const uint8_t* rgb = layers[4].data();
  for (size_t i = 0; i < pixelCount; ++i) {
    pixels[4 * i + 0] = rgb[3 * i + 2];
    pixels[4 * i + 1] = rgb[3 * i + 1];
    pixels[4 * i + 2] = rgb[3 * i + 0];
    pixels[4 * i + 3] = 0;
  }
}
