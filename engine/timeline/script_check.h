// script_check.h — what a script leaves out or takes silently: the problems the show's reader
// lets pass, and a map of which scene draws where.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/timeline/script_read.h"

// One problem, printed as "FILE:LINE: message" (or "FILE: message" when no line names it).
struct ScriptProblem {
  int line = 0;
  std::string message;
};

// "FILE:LINE: message", the compilers' convention, so editors jump to the line.
std::string FormatScriptProblem(const std::string& file, const ScriptProblem& problem);

// The problems of Contents for a show that ends at ShowEnd (ms; 0 when it has no end):
// skipped lines, lines cut at 255 characters, "@music" lines a later one replaces, windows
// reaching outside the timelines, windows shorter than a start window,
// scenes overlapping on one timeline, stretches no scene covers, scenes after the end. In line
// order; stretches without a scene come last.
std::vector<ScriptProblem> CheckScript(const ScriptContents& contents, int32_t showEnd);

// Columns of the coverage map.
constexpr int CoverageColumns = 72;

// One line per timeline the script uses: its name, then ShowEnd's span across 72 columns with
// the letter of the scene that draws most of each column ('A' for module 1, 'B' for 2, ...;
// '.' where nothing draws), then a line naming the letters used.
std::string CoverageMap(const ScriptContents& contents, int32_t showEnd);
