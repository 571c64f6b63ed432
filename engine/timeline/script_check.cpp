// script_check.cpp — the problems of a read script and its coverage map, from its lines alone.
#include "engine/timeline/script_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/timeline/timeline.h"

namespace {
// Both ends belong to the window, as everywhere in these checks: -200 and -1 give "-200..-1".
std::string Window(int32_t first, int32_t last) {
  return std::to_string(first) + ".." + std::to_string(last);
}

// Relies on a non-null module, which holds for scenes from ReadScript: it rejects a line whose
// name is not registered.
std::string SceneName(const ScriptSceneLine& scene) {
  return scene.module->Name + " on timeline " + std::to_string(scene.timeline);
}

void CheckWindow(const ScriptSceneLine& scene, std::vector<ScriptProblem>* problems) {
  const std::string name = SceneName(scene);
  if (scene.end < scene.start) {
    problems->push_back({scene.line, name + ": its window " + Window(scene.start, scene.end) +
                                         " ends before it starts, so it never draws"});
    return;
  }
  // The slot at TimelineCapacity still counts as inside, so a scene starting exactly there passes
  // this test.
  if (scene.end < 0 || scene.start > TimelineCapacity) {
    problems->push_back({scene.line, name + ": its window " + Window(scene.start, scene.end) +
                                         " lies outside 0..600000, so it never draws"});
    return;
  }
  if (scene.start < 0)
    problems->push_back({scene.line, name + ": the part " + Window(scene.start, -1) +
                                         " of its window lies outside 0..600000 and is not written"});
  if (scene.end > TimelineCapacity)
    problems->push_back({scene.line, name + ": the part " + Window(TimelineCapacity + 1, scene.end) +
                                         " of its window lies outside 0..600000 and is not written"});
  // Counts both ends, so 1000..1100 is 101 ms long and 1000..1099 is 100. The subtraction is done
  // in 64 bits because two distant 32-bit times could overflow it.
  int64_t length = int64_t(scene.end) - scene.start + 1;
  if (length < StartWindowSlots)
    problems->push_back({scene.line, name + ": its window " + Window(scene.start, scene.end) +
                                         " (" + std::to_string(length) +
                                         " ms) is shorter than the 101 ms start window, so a "
                                         "60 Hz frame can miss its set-up"});
}

// The later line writes over the earlier one slot by slot, so the later scene draws where both
// reach. Two windows meeting on one millisecond (one's last is the other's first) are how the
// script hands over, not an overlap.
void CheckOverlaps(const std::vector<ScriptSceneLine>& scenes, size_t later,
                   std::vector<ScriptProblem>* problems) {
  // Looks only at lines before this one. CheckScript calls it for each scene in turn, so a pair is
  // compared once and reported at its later line.
  const ScriptSceneLine& b = scenes[later];
  for (size_t i = 0; i < later; ++i) {
    const ScriptSceneLine& a = scenes[i];
    // A reversed window covers no slot, so it can overlap nothing.
    if (a.timeline != b.timeline || a.end < a.start || b.end < b.start) continue;
    // The stretch both windows share, clipped to the timeline: 0..5000 and 4000..9000 share
    // 4000..5000.
    int32_t first = std::max({a.start, b.start, 0});
    int32_t last = std::min({a.end, b.end, TimelineCapacity});
    if (first > last) continue;
    // 0..5000 followed by 5000..9000 is a handover. A one-millisecond scene 3000..3000 inside
    // 0..5000 also shares a single slot, but not at a meeting point, so it is reported.
    if (first == last && (a.end == b.start || b.end == a.start)) continue;
    problems->push_back({b.line, SceneName(b) + " overlaps " + a.module->Name + " (line " +
                                     std::to_string(a.line) + ") at " + Window(first, last) +
                                     ": " + b.module->Name + " draws there"});
  }
}

// The scene drawing at each millisecond 0..ShowEnd of Timeline, as the later line wins:
// the index into Scenes, or -1.
std::vector<int> DrawingScenes(const std::vector<ScriptSceneLine>& scenes, int timeline,
                               int32_t showEnd) {
  // One entry per millisecond including showEnd itself, hence the + 1. showEnd must not be
  // negative; both callers pass a positive value capped at TimelineCapacity.
  std::vector<int> drawing(size_t(showEnd) + 1, -1);
  // File order matters: each scene overwrites the entries of those before it, just as ApplyScript
  // schedules them.
  for (size_t i = 0; i < scenes.size(); ++i) {
    const ScriptSceneLine& scene = scenes[i];
    // Timeline 0 stands for all timelines together; ReadScript accepts no scene with an id below
    // 1.
    if (timeline != 0 && scene.timeline != timeline) continue;
    int32_t first = std::max(scene.start, 0);
    // A reversed window, or one wholly outside the range, leaves last below first, and the loop
    // writes nothing.
    int32_t last = std::min({scene.end, showEnd, TimelineCapacity});
    for (int32_t t = first; t <= last; ++t) drawing[size_t(t)] = int(i);
  }
  return drawing;
}

// The set drops repeats and sorts, so the map's rows come in ascending timeline order.
std::set<int> TimelinesInUse(const ScriptContents& contents) {
  std::set<int> used;
  for (const ScriptSceneLine& scene : contents.scenes) used.insert(scene.timeline);
  return used;
}

// The letter follows the module's place in the table: 1 to 26 give 'A' to 'Z', 27 to 52 give 'a'
// to 'z'. A module found in no entry gives '?'.
char SceneLetter(const SceneModule* module) {
  for (int n = 1; n <= ModuleCount; ++n)
    if (Modules[n] == module) return n <= 26 ? char('A' + n - 1) : char('a' + (n - 27) % 26);
  return '?';
}
}  // namespace

std::string FormatScriptProblem(const std::string& file, const ScriptProblem& problem) {
  if (problem.line <= 0) return file + ": " + problem.message;
  return file + ":" + std::to_string(problem.line) + ": " + problem.message;
}

std::vector<ScriptProblem> CheckScript(const ScriptContents& contents, int32_t showEnd) {
  std::vector<ScriptProblem> problems;
  for (const ScriptIgnoredLine& ignored : contents.ignored)
    problems.push_back({ignored.line, "\"" + ignored.command +
                                          "\" is no command the reader knows: the line is skipped"});
  for (int line : contents.cutLines)
    problems.push_back({line, "the line is longer than 255 characters: the rest is not read"});
  for (int line : contents.replacedMusic)
    problems.push_back({line, "a later \"@music\" line (line " + std::to_string(contents.music.line) +
                                  ") replaces this one"});
  for (size_t i = 0; i < contents.scenes.size(); ++i) {
    const ScriptSceneLine& scene = contents.scenes[i];
    CheckWindow(scene, &problems);
    CheckOverlaps(contents.scenes, i, &problems);
    // A scene starting exactly at showEnd is not late, as that millisecond still counts as part of
    // the show.
    if (showEnd > 0 && scene.start > showEnd)
      problems.push_back({scene.line, SceneName(scene) + " starts at " +
                                          std::to_string(scene.start) +
                                          " ms, after the show ends at " +
                                          std::to_string(showEnd) + " ms"});
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const ScriptProblem& a, const ScriptProblem& b) { return a.line < b.line; });
  if (showEnd <= 0) return problems;
  // Any timeline drawing counts: a stretch is empty only when none of them draws there.
  std::vector<int> drawing = DrawingScenes(contents.scenes, 0, std::min(showEnd, TimelineCapacity));
  // The body moves t itself, by one slot or past a whole gap. Scenes at 0..999 and 2000..5000 in a
  // show ending at 5000 give one problem, "from 1000 to 1999".
  for (size_t t = 0; t < drawing.size();) {
    if (drawing[t] >= 0) { ++t; continue; }
    size_t last = t;
    while (last + 1 < drawing.size() && drawing[last + 1] < 0) ++last;
    problems.push_back({0, "no scene draws from " + std::to_string(t) + " to " +
                               std::to_string(last) + " ms"});
    t = last + 1;
  }
  return problems;
}

std::string CoverageMap(const ScriptContents& contents, int32_t showEnd) {
  std::string map;
  if (showEnd <= 0) return map;
  int32_t end = std::min(showEnd, TimelineCapacity);
  // Shared by all rows, so the legend names a letter once, in letter order.
  std::map<char, std::string> letters;
  for (int timeline : TimelinesInUse(contents)) {
    std::vector<int> drawing = DrawingScenes(contents.scenes, timeline, end);
    std::string name = Timelines[timeline] ? Timelines[timeline]->Name
                                           : "Timeline" + std::to_string(timeline);
    std::string row;
    for (int column = 0; column < CoverageColumns; ++column) {
      // Each column ends just before the next begins, so no millisecond is missed or counted
      // twice. With end = 7199, column 0 is 0..99 and column 71 is 7100..7199. Below 72 ms in all,
      // some columns hold no millisecond and print '.'.
      int64_t first = int64_t(end + 1) * column / CoverageColumns;
      int64_t last = int64_t(end + 1) * (column + 1) / CoverageColumns - 1;
      std::map<int, int64_t> share;  // scene index (-1: none) → milliseconds in the column
      for (int64_t t = first; t <= last; ++t) ++share[drawing[size_t(t)]];
      int best = -1;
      int64_t most = -1;
      // Keys come in ascending order and only a larger share replaces the best. A tie therefore
      // goes to the lower key: to -1 first, so 50 ms empty against 50 ms drawn prints '.', then to
      // the earlier scene line.
      for (const auto& [scene, ms] : share)
        if (ms > most) { best = scene; most = ms; }
      if (best < 0) {
        row.push_back('.');
      } else {
        const SceneModule* module = contents.scenes[size_t(best)].module;
        char letter = SceneLetter(module);
        // Recorded only when a letter is printed, so a scene that never wins a column is absent
        // from the legend.
        letters[letter] = module->Name;
        row.push_back(letter);
      }
    }
    map += name + " |" + row + "|\n";
  }
  std::string legend = "0 .. " + std::to_string(showEnd) + " ms:";
  for (const auto& [letter, name] : letters) legend += std::string(" ") + letter + " " + name;
  return map + legend + "\n";
}
