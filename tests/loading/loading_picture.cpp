// loading_picture.cpp — the test picture, encoded with the production's own HWL writer.
#include "tests/loading/loading_picture.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "image/hwl_encode.h"

void WriteLoadingPicture(const char* fileName) {
  constexpr int Size = 64;
  std::vector<uint8_t> rgb(size_t(Size) * Size * 3);
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      uint8_t* p = &rgb[(size_t(y) * Size + x) * 3];
      bool upper = y < Size / 2;
      // The block is rows 8 to 23 and columns 20 to 43, so it contains the point a quarter of the
      // way down the middle column where the screen test expects background.
      bool block = upper && y >= 8 && y < 24 && x >= 20 && x < 44;
      p[0] = block || upper ? 0 : 255;
      p[1] = !block && upper ? 255 : 0;
      p[2] = block ? 0 : 255;
    }
  }
  std::ofstream out(fileName, std::ios::binary);
  HwlEncodeRgb(out, rgb.data(), Size, Size, HwlEncoderSettings{});
  // Flushing brings buffered write errors out here, and a file that never opened fails the same
  // check.
  if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + fileName);
}
