#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

// Side of the layers when no --size is given: the production's texture size.
constexpr int32_t TexgenDefaultSize = 256;

// `texgen render F.tex OUT.png|OUT.raw`: replays the file on size x size layers and writes
// layer 4, as PNG (RGB) or as the raw pixel buffer (4 bytes per pixel: blue, green, red, 0).
// Returns the exit code: 0; 217 when the .tex file cannot be read or is refused; 1 when the
// output cannot be written. Nothing is left at outPath on failure.
int TexgenRender(const std::string& texPath, const std::string& outPath, int32_t size,
                 std::ostream& err);

// `texgen layers F.tex OUT.png`: a contact sheet of layers 0 … 4 side by side, for authors
// who want to see what each list builds. Same exit codes.
int TexgenLayers(const std::string& texPath, const std::string& outPath, int32_t size,
                 std::ostream& err);
