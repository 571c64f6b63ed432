// tex_file.h — .tex files: five operation lists that replay into a texture.
//
// A .tex file is the five LayerHistory records of layers 0 … 4, 22,020 bytes, little-endian,
// no header. Bytes past 22,020 are ignored. A missing or short file throws IoError with the
// failure's text ("File not found", "Read past end of file"); a file whose executed entries
// break the operations' limits throws IoError naming the file, layer, entry, operation and
// value, before anything runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "texgen/layers.h"

constexpr std::size_t TexFileBytes = sizeof(LayerHistory) * TexLayerCount;
static_assert(TexFileBytes == 22020, "a .tex file is exactly the five histories");

// Largest layer side the generator accepts: the operations' limits are sized for it.
constexpr int32_t TexMaxLayerSize = 4096;

// The histories from the first 22,020 bytes of a file image (bytes.size() >= TexFileBytes).
void decodeTexHistories(const uint8_t* bytes, LayerHistory out[TexLayerCount]);
// The 22,020 bytes of five histories.
std::vector<uint8_t> encodeTexHistories(const LayerHistory in[TexLayerCount]);

// Reads the first 22,020 bytes of the file into out; IoError if it is missing or short.
void readTexHistories(const std::string& fileName, LayerHistory out[TexLayerCount]);

// Refuses, with IoError "FILE: layer L, entry J, NAME: PROBLEM" (or "FILE: layer L: count C
// outside 0..100"), the first executed entry that breaks a limit of the operation table.
void checkTexHistories(const std::string& fileName, const LayerHistory in[TexLayerCount]);

// Reads, checks and replays the file on fresh width x height layers and leaves them
// allocated for the caller to read (layers 0 … 4) and release with freeLayers. On failure the
// layers are already released.
void replayTexFile(const std::string& fileName, int32_t width, int32_t height);

// Replays the file on width x height layers (powers of two, 2 … TexMaxLayerSize) and
// converts layer 4 into pixels: 4 bytes per pixel, blue, green, red, 0, row 0 first. With
// allocate the buffer is (re)sized first; otherwise it must already hold width x height
// pixels. randSeed is not reset: the texture depends on the running random state unless the
// operations set their own seeds. The generator's buffers are released afterwards, also on
// failure.
void loadTexFile(std::vector<uint8_t>& pixels, const std::string& fileName, int32_t width,
                 int32_t height, bool allocate);

// True for the sizes loadTexFile accepts.
bool texLayerSizeValid(int32_t size);
