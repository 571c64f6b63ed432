// temp_dir.h — each test in its own empty folder, which is also the working directory, since
// error.txt, scripts and sound files land there; and reading back what landed.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The folder is named after the program's process and the test, so suites running side by side
// never share one; it is removed with everything in it when the test ends.
struct InTempDir : ::testing::Test {
  std::filesystem::path old, dir;
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() /
          (std::string("cl-") + test->test_suite_name() + "-" + std::to_string(getpid()) + "-" +
           test->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
