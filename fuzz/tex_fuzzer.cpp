// tex_fuzzer.cpp — a .tex file through the loader's checks and replay, and every entry
// through the text export. The file must be refused with a message naming it, or replay on
// layers that keep their size, never touching memory outside them.
//
// Input: the file's bytes. A shorter input is padded with zeros to a whole file (after
// checking that the reader refuses it as it is), so small inputs reach the replay. The
// first byte past the file, which the loader ignores, picks the layer sides: 2 to 64 each.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io_error.h"
#include "fuzz_support.h"
#include "texgen/export.h"
#include "texgen/layers.h"
#include "texgen/tex_file.h"

namespace {
constexpr int32_t DefaultSide = 16;
constexpr int SideChoices = 6;  // 2, 4, …, 64

void CheckShortFileIsRefused(const uint8_t* data, size_t size) {
  const std::string path = FuzzMemoryFile(0, data, size);
  LayerHistory read[TexLayerCount];
  try {
    readTexHistories(path, read);
  } catch (const IoError& error) {
    FuzzCheck(std::string(error.what()) == "Read past end of file",
              std::string("short file: ") + error.what());
    return;
  }
  FuzzCheck(false, "a short file was read");
}

// The export prints any entry, whatever its values: a refused file can still be listed.
void ExportEntries(const LayerHistory in[TexLayerCount]) {
  for (int l = 0; l < TexLayerCount; ++l) {
    const int32_t count = std::clamp<int32_t>(in[l].count, 0, TexMaxOperations);
    for (int32_t j = 0; j < count; ++j)
      FuzzCheck(!operationText(in[l].codes[j], in[l].params[j]).empty(), "empty export line");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < TexFileBytes) CheckShortFileIsRefused(data, size);
  std::vector<uint8_t> file(data, data + std::min(size, TexFileBytes));
  file.resize(TexFileBytes, 0);
  int32_t width = DefaultSide, height = DefaultSide;
  if (size > TexFileBytes) {
    const uint8_t pick = data[TexFileBytes];
    width = 2 << (pick % SideChoices);
    height = 2 << (pick / SideChoices % SideChoices);
  }

  LayerHistory decoded[TexLayerCount];
  decodeTexHistories(file.data(), decoded);
  ExportEntries(decoded);

  const std::string path = FuzzMemoryFile(0, file.data(), file.size());
  randSeed = 0;  // the same input replays the same way, whatever ran before it
  try {
    replayTexFile(path, width, height);
  } catch (const IoError& error) {
    const std::string text = error.what();
    FuzzCheck(text.rfind(path + ": layer ", 0) == 0, "refusal without the file and layer: " + text);
    FuzzCheck(layers[0].empty(), "a refused file left the layers allocated");
    return 0;
  }
  FuzzCheck(layerWidth == width && layerHeight == height, "the replay changed the layer size");
  for (int l = 0; l <= TexScratchLayer; ++l)
    FuzzCheck(layers[l].size() == layerBytes(), "layer " + std::to_string(l) + " changed size");
  freeLayers();
  return 0;
}
