// hwl_write.h — coefficient planes and scale tables to the bytes of an HWL file.
//
// Grey: header, scale table 0, plane 0's symbol and value bytes. Colour: header (plane 0's
// counts), scale tables 0, 1, 2, then each plane's bytes as it is coded, then the header again
// at the start with all six counts. The counts of planes 1 and 2 of a grey file are 0.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

// Empty when the arguments describe a file the reader accepts; otherwise why not.
std::string HwlWriterProblem(int width, int height, int bitsPerPixel, int levels,
                             const int valueBits[3]);

// Writes through the stream; for colour it goes back to position 0 for the second header, so
// the stream must begin where the file begins (it is left at the end afterwards). Planes and
// Scales need only entry 0 for grey. Throws std::invalid_argument for arguments
// HwlWriterProblem refuses or a coefficient too large for its ValueBits, and IoError when the
// stream fails.
void WriteHwlStream(std::ostream& stream, const int32_t* const planes[3], int width, int height,
                    int bitsPerPixel, int levels, const double* const scales[3],
                    const int valueBits[3]);

// The same bytes into a file that is created or replaced. Throws IoError when it cannot be
// created or written.
void WriteHwlFile(const char* fileName, const int32_t* const planes[3], int width, int height,
                  int bitsPerPixel, int levels, const double* const scales[3],
                  const int valueBits[3]);
