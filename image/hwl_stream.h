// hwl_stream.h — one plane's coefficients as a stream of 2-bit symbols and b-bit values.
//
// Zeros are folded into runs: symbol 1 with a value and a second symbol as the run's high part
// covers up to 4 * 2^b zeros. Symbols pack four to a byte, the first in the low bits; values
// pack back to back least significant bit first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A plane's stream as the coder builds it: one byte per symbol (0..3) and per value, each
// array at most width x height long, until the packers fold them in place.
struct HwlPlaneStream {
  std::vector<uint8_t> symbols;
  uint32_t symbolCount = 0;
  std::vector<uint8_t> values;
  uint32_t valueCount = 0;
};

// Decodes packed symbol and value bytes into Count coefficients. The symbol bytes must hold
// ceil(SymbolCount / 4) bytes and the value bytes ceil(ValueBits * ValueCount / 8). False, with
// the reason in Problem, when the stream does not fill the plane exactly: symbols or values
// that end early, or a run that would pass the end of the plane. Never touches memory
// outside the three buffers.
bool HwlDecodePlaneStream(const uint8_t* symbols, uint32_t symbolCount, const uint8_t* values,
                          uint32_t valueCount, int valueBits, int32_t* plane, size_t count,
                          std::string* problem = nullptr);

// Codes Width x Height quantised coefficients with ValueBits (1..8) into unpacked symbols and
// values. Throws std::invalid_argument for a coefficient whose magnitude does not fit in
// ValueBits (the quantiser never makes one).
void EncodePlaneStream(const int32_t* plane, int width, int height, int valueBits,
                       HwlPlaneStream* stream);

// Packs one-byte symbols four to a byte, in place; the vector shrinks to ceil(count / 4).
void HwlPackSymbols(std::vector<uint8_t>* symbols);
// Packs one-byte values of ValueBits bits, in place; the vector shrinks to
// ceil(count * ValueBits / 8) and the bits above the last value are 0.
void HwlPackValues(std::vector<uint8_t>* values, int valueBits);
