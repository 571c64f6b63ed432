// script_read.h — reading script.dlx into a list of what it says, without acting on it.
//
// The show's reader (LoadScript), the coder mode's reload and the script check all read a
// script the same way; only what they do with a malformed line differs: the show ends, the
// reload keeps the last good script, the check reports it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/timeline/scene_module.h"

struct ScriptMusicLine {
  int line = 0;  // 0: the script has no "@music" line
  std::string file;
  int32_t offset = 0, endTime = 0;
};

struct ScriptSceneLine {
  int line = 0;
  SceneModule* module = nullptr;
  int32_t timeline = 0, start = 0, end = 0;
};

// A line starting with "@" whose command the reader does not know (it is skipped).
struct ScriptIgnoredLine {
  int line = 0;
  std::string command;
};

struct ScriptContents {
  ScriptMusicLine music;  // the last "@music" line, which is the one that counts
  std::vector<int> replacedMusic;  // earlier "@music" lines, which a later one replaced
  std::vector<ScriptSceneLine> scenes;  // in file order
  std::vector<ScriptIgnoredLine> ignored;
  std::vector<int> cutLines;  // lines longer than the reader keeps (their end is not read)
};

// Characters of a line the reader keeps; the rest of a longer line is skipped.
constexpr size_t ScriptLineLength = 255;

// What stopped a read: the message the show ends with and the line it is on (0 when the file
// could not be opened at all).
struct ScriptFault {
  int line = 0;
  std::string message;
};

// Reads FileName against the modules and timelines in their tables. False with Fault at the
// first malformed line, or when the file cannot be opened ("Could not load Script file!"); a
// read failure once the file is open throws IoError, as every data file's does.
bool ReadScript(const std::string& fileName, ScriptContents* contents, ScriptFault* fault);

// Writes Contents where LoadScript would: the music values, and each scene on its timeline in
// file order (a later line overwrites an earlier one slot by slot).
void ApplyScript(const ScriptContents& contents);
