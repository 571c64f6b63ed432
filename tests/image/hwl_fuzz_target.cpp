// A libFuzzer entry point for the HWL reader and decoder (built with Clang only):
//   cmake -DCMAKE_CXX_COMPILER=clang++ ... && ./hwl_fuzz_target -max_len=4096
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/hwl_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> pixels;
  HwlHeader header;
  if (DecodeHwlBytes(data, size, &pixels, &header) && pixels.size() != HwlPixelBytes(header))
    __builtin_trap();
  return 0;
}
