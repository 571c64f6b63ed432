// hwl_stream.cpp — decoding and coding of one plane's symbol and value streams.
#include "image/hwl_stream.h"

#include <algorithm>
#include <stdexcept>

namespace {
bool Fail(std::string* problem, const std::string& text) {
  if (problem) *problem = text;
  return false;
}
}  // namespace

bool HwlDecodePlaneStream(const uint8_t* symbols, uint32_t symbolCount, const uint8_t* values,
                          uint32_t valueCount, int valueBits, int32_t* plane, size_t count,
                          std::string* problem) {
  const uint32_t mask = (uint32_t(1) << valueBits) - 1;
  auto symbolAt = [symbols](uint32_t j) { return (symbols[j >> 2] >> ((j & 3) * 2)) & 3; };
  // Value n occupies stream bits n*b .. n*b+b-1; it spills into the next byte only when its
  // bits cross a byte boundary, and that byte is then inside the value bytes.
  auto valueAt = [values, valueBits, mask](uint32_t n) {
    const uint64_t bit = uint64_t(n) * uint64_t(valueBits);
    const size_t at = size_t(bit >> 3);
    const unsigned shift = unsigned(bit & 7);
    uint32_t v = uint32_t(values[at]) >> shift;
    if (shift + unsigned(valueBits) > 8) v |= uint32_t(values[at + 1]) << (8 - shift);
    return int32_t(v & mask);
  };
  size_t c = 0;
  uint32_t j = 0, n = 0;
  while (c < count) {
    if (j >= symbolCount)
      return Fail(problem, "symbols end at coefficient " + std::to_string(c) + " of " +
                               std::to_string(count));
    const unsigned symbol = symbolAt(j);
    if (symbol != 0 && n >= valueCount)
      return Fail(problem, "values end at coefficient " + std::to_string(c));
    switch (symbol) {
      case 0:
        plane[c++] = 0;
        j += 1;
        break;
      case 1: {
        if (j + 1 >= symbolCount)
          return Fail(problem, "run at coefficient " + std::to_string(c) + " has no length");
        const size_t run = (size_t(symbolAt(j + 1)) << valueBits) + size_t(valueAt(n)) + 1;
        if (run > count - c)
          return Fail(problem, "run of " + std::to_string(run) + " at coefficient " +
                                   std::to_string(c) + " passes the end of the plane");
        std::fill(plane + c, plane + c + run, 0);
        c += run;
        j += 2;
        n += 1;
        break;
      }
      case 2:
        plane[c++] = valueAt(n++);
        j += 1;
        break;
      default:
        plane[c++] = -valueAt(n++);
        j += 1;
        break;
    }
  }
  return true;
}

void EncodePlaneStream(const int32_t* plane, int width, int height, int valueBits,
                       HwlPlaneStream* stream) {
  if (valueBits < 1 || valueBits > 8)
    throw std::invalid_argument("valueBits " + std::to_string(valueBits) + " outside 1..8");
  const size_t count = size_t(width) * size_t(height);
  const int64_t largest = (int64_t(1) << valueBits) - 1;
  // A run of n + 1 zeros is coded as n = (high << b) + value with high in 0..3, so n stays
  // below 2^(b+2); runs no longer than minRun + 1 zeros cost more than single zero symbols.
  const size_t maxRun = size_t(1) << (valueBits + 2);
  const size_t minRun = size_t(valueBits + 4) / 2;
  stream->symbols.clear();
  stream->values.clear();
  stream->symbols.reserve(count);
  size_t c = 0;
  while (c < count) {
    const int64_t q = plane[c];
    if (q == 0) {
      // The look-ahead stops before the plane's last coefficient, which is always coded
      // on its own.
      size_t n = 0;
      while (n < maxRun - 1 && c + 1 + n < count - 1 && plane[c + 1 + n] == 0) ++n;
      if (n <= minRun) {
        stream->symbols.push_back(0);
        c += 1;
      } else {
        stream->symbols.push_back(1);
        stream->values.push_back(uint8_t(n & size_t(largest)));
        stream->symbols.push_back(uint8_t(n >> valueBits));
        c += n + 1;
      }
      continue;
    }
    const int64_t magnitude = q < 0 ? -q : q;
    if (magnitude > largest)
      throw std::invalid_argument("coefficient " + std::to_string(q) + " at " +
                                  std::to_string(c) + " does not fit in " +
                                  std::to_string(valueBits) + " bits");
    stream->symbols.push_back(q > 0 ? 2 : 3);
    stream->values.push_back(uint8_t(magnitude));
    c += 1;
  }
  stream->symbolCount = uint32_t(stream->symbols.size());
  stream->valueCount = uint32_t(stream->values.size());
}

void HwlPackSymbols(std::vector<uint8_t>* symbols) {
  std::vector<uint8_t>& s = *symbols;
  const size_t count = s.size();
  const size_t bytes = (count + 3) / 4;
  // Byte i is built from symbols 4i..4i+3, all at or after i, so packing in place is safe.
  for (size_t i = 0; i < bytes; ++i) {
    uint8_t packed = 0;
    for (size_t k = 0; k < 4 && 4 * i + k < count; ++k)
      packed = uint8_t(packed | (s[4 * i + k] & 3) << (2 * k));
    s[i] = packed;
  }
  s.resize(bytes);
}

void HwlPackValues(std::vector<uint8_t>* values, int valueBits) {
  std::vector<uint8_t>& v = *values;
  const uint32_t mask = (uint32_t(1) << valueBits) - 1;
  uint32_t pending = 0;
  int pendingBits = 0;
  size_t out = 0;
  // Each byte written is complete only after the value it ends in has been read, and it
  // lies at or before that value, so packing in place is safe.
  for (size_t n = 0; n < v.size(); ++n) {
    pending |= (v[n] & mask) << pendingBits;
    pendingBits += valueBits;
    while (pendingBits >= 8) {
      v[out++] = uint8_t(pending);
      pending >>= 8;
      pendingBits -= 8;
    }
  }
  if (pendingBits > 0) v[out++] = uint8_t(pending);
  v.resize(out);
}
