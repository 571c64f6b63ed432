// render.cpp — `texgen render` and `texgen layers`.
#include "tools/texgen/render.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "engine/io_error.h"
#include "texgen/layers.h"
#include "texgen/tex_file.h"

namespace {

// Grey strip between the layers of a contact sheet.
constexpr int32_t SheetGap = 8;
constexpr uint8_t SheetGapGrey = 96;

// The length test must come first: with a shorter s the unsigned subtraction would wrap around and
// compare would throw.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool writeRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, because buffered bytes may fail only when they are flushed here.
  return std::fclose(file) == 0 && written;
}

// Writes through a temporary name and renames it into place, so a failure leaves nothing
// (and no half file) at path.
bool writeOutput(const std::string& path, int32_t width, int32_t height,
                 const std::vector<uint8_t>& rgb, const std::vector<uint8_t>* raw) {
  // The temporary name lies in the same directory as path, so the rename doesn't have to cross
  // file systems.
  const std::string temporary = path + ".part";
  bool ok;
  if (raw)
    ok = writeRaw(temporary, *raw);
  else
    ok = stbi_write_png(temporary.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

// Reverses the colour order and drops the fourth byte: the pixel 10, 20, 30, 0 becomes 30, 20, 10.
// PNG output needs this; raw output takes the buffer unchanged.
std::vector<uint8_t> rgbFromBgr0(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> rgb(pixels.size() / 4 * 3);
  for (size_t i = 0; i < pixels.size() / 4; ++i) {
    rgb[3 * i + 0] = pixels[4 * i + 2];
    rgb[3 * i + 1] = pixels[4 * i + 1];
    rgb[3 * i + 2] = pixels[4 * i + 0];
  }
  return rgb;
}

// Refusals already name the file; read failures carry only the failure's text.
int reportReadFailure(const std::string& texPath, const IoError& failure, std::ostream& err) {
  const std::string text = failure.what();
  // The colon is part of the match, so a message about "a.tex2" isn't taken as already naming
  // "a.tex". A text shorter than the prefix simply compares unequal.
  if (text.compare(0, texPath.size() + 1, texPath + ":") == 0)
    err << "texgen: " << text << "\n";
  else
    err << "texgen: " << texPath << ": " << text << "\n";
  return IoErrorExitCode;
}

int reportWriteFailure(const std::string& outPath, std::ostream& err) {
  err << "texgen: " << outPath << ": cannot write: " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace

int TexgenRender(const std::string& texPath, const std::string& outPath, int32_t size,
                 std::ostream& err) {
  // The match is case-sensitive, and every other ending, or none, gives a PNG.
  const bool raw = endsWith(outPath, ".raw");
  std::vector<uint8_t> pixels;
  // A fresh generator, as at program start, also when one process renders several files.
  randSeed = 0;
  try {
    loadTexFile(pixels, texPath, size, size, true);
  } catch (const IoError& failure) {
    return reportReadFailure(texPath, failure, err);
  }
  const bool ok = raw ? writeOutput(outPath, size, size, {}, &pixels)
                      : writeOutput(outPath, size, size, rgbFromBgr0(pixels), nullptr);
  return ok ? 0 : reportWriteFailure(outPath, err);
}

int TexgenLayers(const std::string& texPath, const std::string& outPath, int32_t size,
                 std::ostream& err) {
  // Starts from the same generator state as TexgenRender, whatever ran earlier in the process.
  randSeed = 0;
  try {
    replayTexFile(texPath, size, size);
  } catch (const IoError& failure) {
    return reportReadFailure(texPath, failure, err);
  }
  // Gaps stand only between layers, one fewer than there are layers: at size 256 the width is 5 *
  // 256 + 4 * 8 = 1312.
  const int32_t sheetWidth = TexLayerCount * size + (TexLayerCount - 1) * SheetGap;
  // The whole sheet starts out grey; the copies below cover just the layer areas, which leaves the
  // strips showing.
  std::vector<uint8_t> sheet(static_cast<size_t>(sheetWidth) * size * 3, SheetGapGrey);
  for (int layer = 0; layer < TexLayerCount; ++layer) {
    // At size 256 layer 1 starts at column 264 and layer 4 at 1056, so the last one ends exactly
    // at the sheet's right edge.
    const int32_t left = layer * (size + SheetGap);
    // Copying goes row by row because a sheet row is longer than a layer row. The three bytes per
    // pixel are taken over in the order the layer holds them, with no swap as in rgbFromBgr0.
    for (int32_t y = 0; y < size; ++y)
      std::memcpy(&sheet[(static_cast<size_t>(y) * sheetWidth + left) * 3],
                  pixelAt(layer, 0, y), static_cast<size_t>(size) * 3);
  }
  // The layers can go only now, after the last pixelAt read; the sheet holds its own copy of the
  // pixels.
  freeLayers();
  return writeOutput(outPath, sheetWidth, size, sheet, nullptr) ? 0
                                                                : reportWriteFailure(outPath, err);
}
