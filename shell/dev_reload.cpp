// dev_reload.cpp — reading a saved file again and swapping in what it makes.
#include "shell/dev_reload.h"

#include <algorithm>

#include "engine/io_error.h"
#include "engine/music/music.h"
#include "engine/music/music_errors.h"
#include "engine/timeline/script.h"
#include "engine/timeline/script_check.h"
#include "engine/timeline/script_read.h"
#include "shell/production.h"
#include "shell/scene_spans.h"

namespace {
// Decides what a saved file feeds and rebuilds just that part at the current clock. DevReload
// picks the kind and passes pictures and the checker texture on, while a script goes through
// ReloadScript, which swaps every timeline and then compares old and new through DevSceneChanged.
// That comparison rests on Run, the unbroken stretch of slots holding one routine around a clock.
// Music is reopened when its own file is saved or when a new script names another file or offset.
struct Run {
  SceneProc proc = nullptr;
  int32_t first = -1, last = -1;
};

// Widens from the clock in both directions while the slots hold the same routine. A clock outside
// the table, or on a slot that renders nothing, gives the empty run with -1 bounds.
Run RunAt(const Timeline& timeline, int32_t clock) {
  Run run;
  if (clock < 0 || clock > TimelineCapacity || !RendersScene(timeline.RenderSlots[clock]))
    return run;
  run.proc = timeline.RenderSlots[clock];
  run.first = run.last = clock;
  while (run.first > 0 && timeline.RenderSlots[run.first - 1] == run.proc) --run.first;
  while (run.last < TimelineCapacity && timeline.RenderSlots[run.last + 1] == run.proc) ++run.last;
  return run;
}

// The script is read completely into contents before any timeline is touched, so a fault or a
// failed read returns with the old schedule still in place.
bool ReloadScript(int32_t clock, bool paused, std::string* error) {
  ScriptContents contents;
  ScriptFault fault;
  try {
    if (!ReadScript(DevScriptFile, &contents, &fault)) {
      *error = FormatScriptProblem(DevScriptFile, {fault.line, fault.message});
      return false;
    }
  } catch (const IoError& failure) {
    *error = IoErrorFor(DevScriptFile, failure).what();
    return false;
  }
  // Fresh timelines of the same names and lengths take the new schedule; the old ones go once
  // it is in place.
  Timeline* old[TimelineCount + 1] = {};
  // Slot 0 is not used. The old pointers are kept because the comparison below needs both
  // schedules alive.
  for (int i = 1; i <= TimelineCount; ++i) {
    old[i] = Timelines[i];
    if (old[i]) Timelines[i] = CreateTimeline(old[i]->Name, old[i]->Length);
  }
  // Copied before ApplyScript, which may set both anew.
  const std::string musicFile = MusicFile;
  const int32_t musicOffset = MusicOffset;
  ApplyScript(contents);
  bool setUp = false;
  for (int i = 1; i <= TimelineCount; ++i) {
    if (!old[i]) continue;
    bool changed = DevSceneChanged(*old[i], *Timelines[i], clock);
    // A CurrentScene of 0 makes the later DispatchSeek run the set-up; carrying the old value over
    // lets an unchanged scene keep its state.
    Timelines[i]->CurrentScene = changed ? 0 : old[i]->CurrentScene;
    setUp = setUp || changed;
    FreeTimeline(old[i]);
  }
  // Waits until every timeline has its CurrentScene, as one dispatch serves them all.
  if (setUp) DispatchSeek(clock);
  if (MusicFile != musicFile || MusicOffset != musicOffset) {
    int code = ReopenMusic(clock, paused);
    if (code != MusicErrorNone) {
      *error = MusicFile + ": " + MusicErrorText(code);
      return false;
    }
  }
  return true;
}
}  // namespace

DevReloadKind DevReloadKindOf(const std::string& file, const std::string& musicFile) {
  if (file == DevScriptFile) return DevReloadKind::Script;
  if (file == CheckerTextureFile) return DevReloadKind::Checker;
  if (!musicFile.empty() && file == musicFile) return DevReloadKind::Soundtrack;
  std::vector<std::string> pictures = ProductionPictureFiles();
  if (std::find(pictures.begin(), pictures.end(), file) != pictures.end())
    return DevReloadKind::Picture;
  return DevReloadKind::None;
}

std::vector<std::string> DevWatchedFiles(const std::string& musicFile) {
  std::vector<std::string> files = {DevScriptFile, CheckerTextureFile};
  for (const std::string& picture : ProductionPictureFiles()) files.push_back(picture);
  if (!musicFile.empty()) files.push_back(musicFile);
  return files;
}

// A scene that ran from 1000 to 2000 and now runs to 2500 counts as changed, even at clock 1500.
// Two empty runs compare equal, so a gap that stays a gap needs no set-up.
bool DevSceneChanged(const Timeline& before, const Timeline& after, int32_t clock) {
  Run was = RunAt(before, clock), is = RunAt(after, clock);
  return was.proc != is.proc || was.first != is.first || was.last != is.last;
}

bool DevReload(const std::string& file, int32_t clock, bool paused, std::string* error) {
  switch (DevReloadKindOf(file, MusicFile)) {
    case DevReloadKind::Script: return ReloadScript(clock, paused, error);
    case DevReloadKind::Picture: return ReloadProductionPicture(file, error);
    case DevReloadKind::Checker: return ReloadCheckerTexture(error);
    case DevReloadKind::Soundtrack: {
      int code = ReopenMusic(clock, paused);
      if (code == MusicErrorNone) return true;
      *error = file + ": " + MusicErrorText(code);
      return false;
    }
    case DevReloadKind::None: break;
  }
  return true;
}
