// fuzz_support.h — what the fuzz targets share: files held in memory, a scratch folder, and
// the check that turns a broken promise into a crash the fuzzer records.
//
// Each target defines LLVMFuzzerTestOneInput. The same programs, built without libFuzzer,
// replay the committed seeds and regressions as a test (tests/robustness).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Ends the process with What on standard error when Condition is false. The fuzzer keeps
// the input as a finding; the regression test fails.
void FuzzCheck(bool condition, const std::string& what);

// A path that opens as a file holding exactly Size bytes of Data. One file per slot and
// process, rewritten by every call, so a target can hand an input to a reader that takes a
// file name without touching the disk.
std::string FuzzMemoryFile(int slot, const uint8_t* data, size_t size);

// A folder of the process's own, created on first use and removed at exit, for readers
// that write files beside their output.
const std::string& FuzzScratchFolder();
