// row_bands.h — an operation's rows shared between two threads.
//
// Many operations compute each output row from inputs no other row writes (a copy in the
// scratch buffer, another layer, the row and column numbers). Their rows are split into an
// upper and a lower band, the lower one computed on a second thread; every pixel is computed
// by the same code from the same inputs, so the result is the same bytes as on one thread.
// Operations that draw random numbers inside their pixel loop never use this: the draws
// must stay in one order.
#pragma once
#include <cstdint>
#include <thread>

#include "engine/worker_crew.h"

// The x87 control word: precision and rounding of long double arithmetic. A new thread starts
// with the system's default, which on 64-bit Windows is 53-bit precision; the generator's
// pixels depend on the 64-bit precision its callers run with, so a band's thread takes over
// the caller's word.
inline uint16_t texX87ControlWord() {
  uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}
inline void texSetX87ControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

// Below this many rows a thread costs more than it saves.
constexpr int32_t TexMinRowsToSplit = 64;

// Calls rows(y0, y1) for [0, height) in two bands, the second on another thread, when the
// machine has two cores or more; otherwise rows(0, height) here.
template <typename Rows>
void forRowBands(int32_t height, Rows rows) {
  static const bool twoCores = std::thread::hardware_concurrency() >= 2;
  if (!twoCores || height < TexMinRowsToSplit) {
    rows(int32_t(0), height);
    return;
  }
  const int32_t half = height / 2;
  const uint16_t controlWord = texX87ControlWord();
  RunOnWorkerCrew(2, [&](int band) {
    if (band == 0) {
      rows(int32_t(0), half);
      return;
    }
    texSetX87ControlWord(controlWord);
    rows(half, height);
  });
}
