// test_support.h — a private working directory (error.txt and scripts land there), scene
// routines that record the order they are called in, and a table check of what a frame calls.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/frame_state.h"
#include "engine/timeline/scene_module.h"
#include "engine/timeline/timeline.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

inline std::string ErrorFileFor(const std::string& message) {
  return "Sorry, but the following module had something to say:\r\n\r\nvlmTimeline\r\n" +
         message + "\r\n";
}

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

// The codes a frame at Clock records: Frame from DispatchFrame, then Update from
// DispatchUpdate. Each row stands alone: no earlier row counts as the previous frame.
struct DispatchRow {
  int32_t clock;
  std::vector<int> frame, update;
};
template <size_t N>
void ExpectDispatch(const DispatchRow (&rows)[N]) {
  for (const DispatchRow& row : rows) {
    SCOPED_TRACE(row.clock);
    DemoClock = row.clock;
    Calls.clear();
    ForgetDispatchHistory();
    DispatchFrame();
    EXPECT_EQ(Calls, row.frame);
    Calls.clear();
    DispatchUpdate();
    EXPECT_EQ(Calls, row.update);
  }
}
