// script.cpp — reading script.dlx into the music values and the timelines.
#include "engine/timeline/script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/fatal_error.h"
#include "engine/io_error.h"
#include "engine/timeline/script_fields.h"
#include "engine/timeline/script_read.h"
#include "engine/timeline/timeline.h"
#include "platform/system.h"

std::string MusicFile;
int32_t MusicOffset = 0;
int32_t MusicEndTime = 0;

namespace {
const char* const TimelineModule = "vlmTimeline";

// Thrown inside the reader at a malformed line; ReadScript turns it into a ScriptFault.
struct MalformedLine {
  std::string message;
};

[[noreturn]] void ScriptError(const char* what) {
  throw MalformedLine{std::string("Something is wrong with the Script! (") + what + ")"};
}

struct ScriptReader {
  std::FILE* file;
  const std::string& name;
};

// End of file and a failed read both come back as EOF from getc; only the second is an error.
int ReadByte(const ScriptReader& reader) {
  int c = std::getc(reader.file);
  if (c == EOF && std::ferror(reader.file)) throw IoError(reader.name + ": " + std::strerror(errno));
  return c;
}

// One line ended by CR LF, LF or a lone CR (or by the end of the file), kept to
// ScriptLineLength characters (Cut says when there were more). Returns false when the file has
// no more lines.
bool ReadScriptLine(const ScriptReader& reader, std::string& line, bool* cut) {
  int c = ReadByte(reader);
  if (c == EOF) return false;
  line.clear();
  *cut = false;
  while (c != EOF && c != '\n' && c != '\r') {
    if (line.size() < ScriptLineLength)
      line.push_back(char(c));
    else
      *cut = true;
    c = ReadByte(reader);
  }
  if (c == '\r') {
    int next = ReadByte(reader);
    if (next != '\n' && next != EOF) std::ungetc(next, reader.file);
  }
  return true;
}

int32_t NumberField(std::string& rest, const char* what) {
  int32_t value;
  if (!ScriptReadNumber(ScriptNextField(rest), &value)) ScriptError(what);
  return value;
}

// "@music Label File Offset End State": the State is the whole rest of the line.
void ParseMusicLine(std::string rest, ScriptMusicLine* music) {
  ScriptNextField(rest);  // the label only names the line
  std::string file = ScriptNextField(rest);
  int32_t offset = NumberField(rest, "Could not read Module Start Time");
  int32_t endTime = NumberField(rest, "Could not read Module End Time");
  int32_t state;
  if (!ScriptReadNumber(ScriptRestField(rest), &state)) ScriptError("Could not read Module State");
  music->file = file;
  music->offset = offset;
  music->endTime = endTime;
}

// Modules registered under the same name: the one with the highest index is taken.
SceneModule* FindModule(const std::string& name) {
  for (int i = ModuleCount; i >= 1; --i) {
    if (Modules[i] && Modules[i]->Name == name) return Modules[i];
  }
  return nullptr;
}

// "@scene Name Timeline Start End ": each field followed by a blank, the rest ignored.
ScriptSceneLine ParseSceneLine(std::string rest) {
  ScriptSceneLine scene;
  scene.module = FindModule(ScriptNextField(rest));
  if (!scene.module) ScriptError("Could not read out the Scene Name");
  // A number naming no timeline is as unusable as one that does not read.
  int32_t id;
  if (!ScriptReadNumber(ScriptNextField(rest), &id) || id < 1 || id > TimelineCount ||
      !Timelines[id]) {
    ScriptError("Could not read Timeline ID");
  }
  scene.timeline = id;
  scene.start = NumberField(rest, "Could not read Scene Start Time");
  scene.end = NumberField(rest, "Could not read Scene End Time");
  return scene;
}

void ParseLine(const std::string& line, int number, ScriptContents* contents) {
  // Anything not starting with "@" is free text.
  if (line.empty() || line[0] != '@') return;
  size_t blank = line.find(' ');
  if (blank == std::string::npos) ScriptError("Empty Command?");
  std::string word = line.substr(0, blank);
  if (word == "@music") {
    if (contents->music.line > 0) contents->replacedMusic.push_back(contents->music.line);
    ParseMusicLine(line, &contents->music);
    contents->music.line = number;
  } else if (word == "@scene") {
    contents->scenes.push_back(ParseSceneLine(line));
    contents->scenes.back().line = number;
  } else {
    // "@fx" and unknown words are accepted and skipped.
    contents->ignored.push_back({number, word});
  }
}

}  // namespace

bool ReadScript(const std::string& fileName, ScriptContents* contents, ScriptFault* fault) {
  *contents = ScriptContents{};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"),
                                                       std::fclose);
  // Opening a folder succeeds here but is no script.
  if (!file || SystemIsDirectory(file.get())) {
    *fault = {0, "Could not load Script file!"};
    return false;
  }
  ScriptReader reader{file.get(), fileName};
  std::string line;
  int number = 0;
  bool cut = false;
  try {
    while (ReadScriptLine(reader, line, &cut)) {
      ParseLine(line, ++number, contents);
      if (cut) contents->cutLines.push_back(number);
    }
  } catch (const MalformedLine& malformed) {
    *fault = {number, malformed.message};
    return false;
  }
  return true;
}

void ApplyScript(const ScriptContents& contents) {
  if (contents.music.line > 0) {
    MusicFile = contents.music.file;
    MusicOffset = contents.music.offset;
    MusicEndTime = contents.music.endTime;
  }
  for (const ScriptSceneLine& scene : contents.scenes)
    ScheduleScene(Timelines[scene.timeline], scene.module, scene.start, scene.end);
}

void LoadScript(const std::string& fileName) {
  ScriptContents contents;
  ScriptFault fault;
  if (!ReadScript(fileName, &contents, &fault)) FatalError(TimelineModule, fault.message.c_str());
  ApplyScript(contents);
}
