// Every committed input of one fuzz target — seeds and the inputs of fixed findings — runs
// through the target's checks in a child process of its own, so a broken check, a sanitizer
// report or a leak names the input that caused it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {
std::vector<fs::path> Inputs(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

void RunInputAndExit(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  std::exit(0);
}
}  // namespace

TEST(FuzzInputs, SeedsPassEveryCheck) {
  const std::vector<fs::path> seeds = Inputs(fs::path(CL_FUZZ_INPUTS) / "seeds");
  ASSERT_FALSE(seeds.empty()) << "no seeds in " << CL_FUZZ_INPUTS;
  for (const fs::path& file : seeds) {
    SCOPED_TRACE(file.string());
    EXPECT_EXIT(RunInputAndExit(file), ::testing::ExitedWithCode(0), "");
  }
}

TEST(FuzzInputs, FixedFindingsStayFixed) {
  const fs::path folder = fs::path(CL_FUZZ_INPUTS) / "regressions";
  if (!fs::exists(folder)) return;
  for (const fs::path& file : Inputs(folder)) {
    SCOPED_TRACE(file.string());
    EXPECT_EXIT(RunInputAndExit(file), ::testing::ExitedWithCode(0), "");
  }
}
