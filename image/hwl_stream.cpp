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
  // The values are unpacked first, with one 0 behind the last: the loop below then reads the
  // value of every symbol without a branch and counts only the ones it uses.
  std::vector<uint8_t> unpacked(size_t(valueCount) + 1, 0);
  if (valueBits == 8) {
    std::copy(values, values + valueCount, unpacked.begin());
  } else {
    const uint32_t mask = (uint32_t(1) << valueBits) - 1;
    uint32_t pending = 0;
    int pendingBits = 0;
    const uint8_t* next = values;
    for (uint32_t n = 0; n < valueCount; ++n) {
      if (pendingBits < valueBits) {
        pending |= uint32_t(*next++) << pendingBits;
        pendingBits += 8;
      }
      unpacked[n] = uint8_t(pending & mask);
      pending >>= valueBits;
      pendingBits -= valueBits;
    }
  }
  const uint8_t* value = unpacked.data();
  size_t c = 0;
  uint32_t j = 0, n = 0;
  while (c < count) {
    if (j >= symbolCount)
      return Fail(problem, "symbols end at coefficient " + std::to_string(c) + " of " +
                               std::to_string(count));
    const uint32_t symbol = (symbols[j >> 2] >> ((j & 3) * 2)) & 3;
    if (symbol == 1) {
      if (n >= valueCount) return Fail(problem, "values end at coefficient " + std::to_string(c));
      if (j + 1 >= symbolCount)
        return Fail(problem, "run at coefficient " + std::to_string(c) + " has no length");
      const uint32_t high = (symbols[(j + 1) >> 2] >> (((j + 1) & 3) * 2)) & 3;
      const size_t run = (size_t(high) << valueBits) + value[n] + 1;
      if (run > count - c)
        return Fail(problem, "run of " + std::to_string(run) + " at coefficient " +
                                 std::to_string(c) + " passes the end of the plane");
      std::fill(plane + c, plane + c + run, 0);
      c += run;
      j += 2;
      n += 1;
      continue;
    }
    // Symbols 0, 2 and 3: zero, the value, minus the value; only 2 and 3 take a value.
    const uint32_t used = symbol >> 1;
    const int32_t negative = int32_t(symbol & 1);
    if (n + used > valueCount)
      return Fail(problem, "values end at coefficient " + std::to_string(c));
    const int32_t magnitude = value[n] & -int32_t(used);
    plane[c++] = (magnitude ^ -negative) + negative;
    n += used;
    j += 1;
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
