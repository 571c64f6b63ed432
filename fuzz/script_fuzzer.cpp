// script_fuzzer.cpp — a script through the reader, on the production's module names and a
// timeline table with an empty entry. The script must read, or end in the reader's fatal
// error with one of its messages; scheduling must write only inside the slot arrays; a read
// failure is the data-file error. FatalError throws here (fatal_error_throws.cpp), so each
// input's outcome can be looked at.
#include <cstdint>
#include <string>

#include "engine/frame_state.h"
#include "engine/io_error.h"
#include "engine/timeline/scene_module.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "fatal_error_throws.h"
#include "fuzz_support.h"

namespace {
constexpr int SceneCount = 11;
// Timeline 1 as long as the production's, timeline 3 short, timeline 2 empty: a scene line
// naming 2 must be refused like one naming 11.
constexpr int32_t LongTimeline = 101700;
constexpr int32_t ShortTimeline = 50;
// Slots at each end of each array that are checked after every input: a write past the end
// of one array lands at the start of the next one, inside the same object.
constexpr int32_t EdgeSlots = 128;

// Three routines with different bodies, so no linker folds them into one address.
int calls[3];
void Start() { ++calls[0]; }
void Render() { ++calls[1]; }
void Update() { ++calls[2]; }

void SetUpTables() {
  for (int n = 1; n <= SceneCount; ++n)
    Modules[n] = CreateSceneModule("Scene" + std::to_string(n), Start, Render, Update);
  // Two modules under one name: the reader takes the higher index.
  Modules[SceneCount + 1] = CreateSceneModule("Dup", Start, Render, Update);
  Modules[ModuleCount] = CreateSceneModule("Dup", Start, Render, Update);
  Timelines[1] = CreateTimeline("Timeline1", LongTimeline);
  Timelines[3] = CreateTimeline("Timeline3", ShortTimeline);
}

bool SlotHolds(SceneProc slot, SceneProc own) {
  return slot == nullptr || slot == EmptySlot || slot == own;
}

void CheckTimeline(const Timeline& timeline, const char* name, int32_t length) {
  FuzzCheck(timeline.Name == name, "timeline name overwritten");
  FuzzCheck(timeline.Length == length && timeline.CurrentScene == 0,
            "fields after the slot arrays overwritten");
  for (int32_t i = 0; i < EdgeSlots; ++i) {
    for (int32_t t : {i, TimelineCapacity - i}) {
      FuzzCheck(SlotHolds(timeline.StartSlots[t], Start), "start slot " + std::to_string(t));
      FuzzCheck(SlotHolds(timeline.RenderSlots[t], Render), "render slot " + std::to_string(t));
      FuzzCheck(SlotHolds(timeline.UpdateSlots[t], Update), "update slot " + std::to_string(t));
    }
  }
}

bool KnownScriptMessage(const std::string& message) {
  static const char* const known[] = {
      "Empty Command?",
      "Could not read out the Scene Name",
      "Could not read Timeline ID",
      "Could not read Scene Start Time",
      "Could not read Scene End Time",
      "Could not read Module Start Time",
      "Could not read Module End Time",
      "Could not read Module State",
  };
  for (const char* what : known)
    if (message == std::string("Something is wrong with the Script! (") + what + ")") return true;
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (SetUpTables(), true);
  (void)ready;
  MusicFile.clear();
  MusicOffset = 0;
  MusicEndTime = 0;
  const std::string path = FuzzMemoryFile(0, data, size);
  try {
    LoadScript(path);
    // A schedule that read is dispatched at its edges and inside.
    for (int32_t clock : {-1, 0, 100, 101, LongTimeline, TimelineCapacity, TimelineCapacity + 1}) {
      DemoClock = clock;
      DispatchFrame();
      DispatchUpdate();
    }
  } catch (const FatalErrorThrown& fatal) {
    FuzzCheck(fatal.module == "vlmTimeline", "fatal error from " + fatal.module);
    FuzzCheck(KnownScriptMessage(fatal.message), "unknown fatal message: " + fatal.message);
  } catch (const IoError& error) {
    FuzzCheck(false, std::string("a readable script raised IoError: ") + error.what());
  }
  FuzzCheck(Timelines[2] == nullptr, "timeline 2 appeared");
  CheckTimeline(*Timelines[1], "Timeline1", LongTimeline);
  CheckTimeline(*Timelines[3], "Timeline3", ShortTimeline);
  return 0;
}
