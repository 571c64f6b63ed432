// fuzz_support.cpp — memory files, the scratch folder, the check.
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
// Keeps a few in-memory files and one scratch folder for the whole process and reuses them from
// input to input, creating each on first use. Failed system calls go through the same FuzzCheck as
// the targets' own checks, so they abort too.
constexpr int MemoryFileSlots = 4;
int memoryFiles[MemoryFileSlots] = {-1, -1, -1, -1};
std::string scratchFolder;

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder, ignored);
}
}  // namespace

void FuzzCheck(bool condition, const std::string& what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

std::string FuzzMemoryFile(int slot, const uint8_t* data, size_t size) {
  FuzzCheck(slot >= 0 && slot < MemoryFileSlots, "memory file slot " + std::to_string(slot));
  int& fd = memoryFiles[slot];
  if (fd < 0) fd = memfd_create("fuzz-input", 0);
  FuzzCheck(fd >= 0, "memfd_create failed");
  // Drops the previous input first: 4 bytes written over an old 10 would otherwise leave 6 stale
  // ones at the end.
  FuzzCheck(ftruncate(fd, 0) == 0, "ftruncate failed");
  size_t done = 0;
  // pwrite may take fewer bytes than asked, so the loop resumes at done; an empty input skips it.
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
    FuzzCheck(n > 0, "pwrite failed");
    done += size_t(n);
  }
  // Every open of this path is a new description at offset 0 of the same bytes.
  return "/proc/self/fd/" + std::to_string(fd);
}

const std::string& FuzzScratchFolder() {
  if (scratchFolder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "cl-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    FuzzCheck(mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    scratchFolder = pattern;
    std::atexit(RemoveScratchFolder);
  }
  return scratchFolder;
}
