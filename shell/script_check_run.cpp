// script_check_run.cpp — the check's reading, the soundtrack's test and the printout.
#include "shell/script_check_run.h"

#include <algorithm>
#include <climits>
#include <string>

#include "engine/fatal_error.h"
#include "engine/io_error.h"
#include "engine/music/music_errors.h"
#include "engine/music/music_source.h"
#include "engine/timeline/script_check.h"
#include "engine/timeline/timeline.h"
#include "shell/production.h"

namespace {
constexpr const char* ScriptFile = "script.dlx";

// The show's end as the show would have it: the script's end time, or the soundtrack's length
// when the script leaves it at 0. Adds a problem when the soundtrack cannot be played.
int32_t ShowEnd(const ScriptContents& contents, std::vector<ScriptProblem>* problems) {
  const ScriptMusicLine& music = contents.music;
  if (music.line == 0) {
    problems->push_back({0, "there is no \"@music\" line, so the show has no end"});
    return 0;
  }
  if (music.file.empty()) return music.endTime;
  MusicSource source;
  int code = MusicSourceOpen(&source, music.file.c_str(), music.offset);
  if (code != MusicErrorNone) {
    problems->push_back({music.line, "the music file " + music.file + " cannot be played: " +
                                         MusicErrorText(code)});
    return music.endTime;
  }
  int32_t length = MusicSourceLengthMs(&source);
  MusicSourceClose(&source);
  return music.endTime != 0 ? music.endTime : length;
}

void FreeSchedule() {
  for (int n = 1; n <= ModuleCount; ++n) {
    FreeSceneModule(Modules[n]);
    Modules[n] = nullptr;
  }
  for (int i = 1; i <= TimelineCount; ++i) FreeTimeline(Timelines[i]);
}
}  // namespace

int RunScriptCheck(std::FILE* out) {
  CreateProductionSchedule();
  ScriptContents contents;
  ScriptFault fault;
  bool read;
  try {
    read = ReadScript(ScriptFile, &contents, &fault);
  } catch (const IoError& failure) {
    FreeSchedule();
    std::fprintf(out, "%s\n", IoErrorFor(ScriptFile, failure).what());
    return IoErrorExitCode;
  }
  if (!read) {
    FreeSchedule();
    std::fprintf(out, "%s\n", FormatScriptProblem(ScriptFile, {fault.line, fault.message}).c_str());
    return FatalErrorExitCode;
  }
  std::vector<ScriptProblem> problems;
  int32_t end = ShowEnd(contents, &problems);
  std::vector<ScriptProblem> found = CheckScript(contents, end);
  // The soundtrack's problem sits at its line among the others.
  problems.insert(problems.end(), found.begin(), found.end());
  std::stable_sort(problems.begin(), problems.end(), [](const ScriptProblem& a, const ScriptProblem& b) {
    return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
  });
  for (const ScriptProblem& problem : problems)
    std::fprintf(out, "%s\n", FormatScriptProblem(ScriptFile, problem).c_str());
  std::fputs(CoverageMap(contents, end).c_str(), out);
  FreeSchedule();
  return problems.empty() ? 0 : 1;
}
