// row_bands.h — an operation's rows shared among the cores.
//
// Many operations compute each output row from inputs no other row writes (a copy in the
// scratch buffer, another layer, the row and column numbers). Their rows are split into
// bands, one per processor the process may run on, each computed on its own thread; every
// pixel is computed by the same code from the same inputs, so the result is the same bytes as
// on one thread. Operations that draw random numbers inside their pixel loop never use this:
// the draws must stay in one order.
#pragma once
#include <algorithm>
#include <cstdint>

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

// Below this many rows a thread costs more than it saves; a band holds at least half of it.
constexpr int32_t TexMinRowsToSplit = 64;

// Calls rows(y0, y1) for consecutive bands covering [0, height), all but the first on other
// threads, when the process may use two cores or more; otherwise rows(0, height) here.
template <typename Rows>
void forRowBands(int32_t height, Rows rows) {
  const int32_t bands = height < TexMinRowsToSplit
                            ? 1
                            : std::min<int32_t>(WorkerCrewSize(), height / (TexMinRowsToSplit / 2));
  if (bands <= 1) {
    rows(int32_t(0), height);
    return;
  }
  const uint16_t controlWord = texX87ControlWord();
  RunOnWorkerCrew(bands, [&](int band) {
    if (band > 0) texSetX87ControlWord(controlWord);
    // Band b holds rows [height * b / bands, height * (b + 1) / bands).
    const int32_t y0 = int32_t(int64_t(height) * band / bands);
    const int32_t y1 = int32_t(int64_t(height) * (band + 1) / bands);
    rows(y0, y1);
  });
}
