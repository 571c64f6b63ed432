// png_layout.h — why a PNG file is broken, told from its chunk layout.
//
// stb_image, which reads the pictures, gives no reason, or an unreadable one, for several kinds
// of damage (a chunk that runs past the end of the file leaves it with a chunk name of zero
// bytes). This walk over the chunks names the first chunk that does not hold.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// True when Bytes start with the PNG signature.
bool PngHasSignature(const std::vector<uint8_t>& bytes);

// The first fault of the chunk layout ("chunk bKGD at byte 33 announces 4294967295 bytes; 12
// are left"), checked in file order: every chunk's header, length and CRC, IHDR first, IEND
// last. Empty when the layout holds (the damage then lies inside a chunk's data).
std::string PngLayoutProblem(const std::vector<uint8_t>& bytes);
