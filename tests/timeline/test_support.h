// test_support.h — a private working directory (error.txt and scripts land there) and scene
// routines that record the order they are called in.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/timeline/scene_module.h"

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string ErrorFileFor(const std::string& message) {
  return "Sorry, but the following module had something to say:\r\n\r\nvlmTimeline\r\n" +
         message + "\r\n";
}

struct InTempDir : ::testing::Test {
  fs::path old, dir;
  void SetUp() override {
    old = fs::current_path();
    dir = fs::temp_directory_path() /
          ("cl-timeline-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

// Every call of a recording routine appends its code: scene * 10 + 1 start, + 2 render,
// + 3 update.
inline std::vector<int> Calls;
template <int Code>
void Record() {
  Calls.push_back(Code);
}
template <int Scene>
SceneModule* CreateRecordingModule(const std::string& name) {
  return CreateSceneModule(name, Record<Scene * 10 + 1>, Record<Scene * 10 + 2>,
                           Record<Scene * 10 + 3>);
}
