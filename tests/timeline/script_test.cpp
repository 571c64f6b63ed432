// The script reader: every malformed line stops with its own exact message in error.txt, and
// every line that reads lands exactly where the same scene placed by hand would.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/fatal_error.h"
#include "engine/frame_state.h"
#include "engine/io_error.h"
#include "engine/timeline/script.h"
#include "engine/timeline/timeline.h"
#include "test_support.h"

namespace {
constexpr int ScriptTimelineLength = 10000;

// Back to what CreateTimeline leaves, in place: fresh 14 MB allocations would cost a page
// fault per 4 KB on every case.
void ClearTimeline(Timeline* timeline) {
  for (int32_t t = 0; t <= TimelineCapacity; ++t) {
    SceneProc fresh = t <= timeline->Length ? EmptySlot : nullptr;
    timeline->StartSlots[t] = timeline->RenderSlots[t] = timeline->UpdateSlots[t] = fresh;
  }
}

// Scene1, Scene2, and two modules sharing the name Dup; timelines 1 and 3, entry 2 empty.
struct ScriptTest : InTempDir {
  Timeline* want = nullptr;  // the expected slots, placed by hand
  void SetUp() override {
    InTempDir::SetUp();
    Modules[1] = CreateRecordingModule<1>("Scene1");
    Modules[2] = CreateRecordingModule<2>("Scene2");
    Modules[3] = CreateRecordingModule<3>("Dup");
    Modules[7] = CreateRecordingModule<7>("Dup");
    Timelines[1] = CreateTimeline("Main", ScriptTimelineLength);
    Timelines[3] = CreateTimeline("Main", ScriptTimelineLength);
    want = CreateTimeline("Main", ScriptTimelineLength);
  }
  void ResetState() {
    ClearTimeline(Timelines[1]);
    ClearTimeline(Timelines[3]);
    MusicFile.clear();
    MusicOffset = 0;
    MusicEndTime = 0;
  }
  void TearDown() override {
    FreeTimeline(want);
    for (Timeline* timeline : Timelines) FreeTimeline(timeline);
    for (SceneModule* module : Modules) FreeSceneModule(module);
    Calls.clear();
    InTempDir::TearDown();
  }
};

void WriteScript(const std::string& text) {
  std::ofstream out("script.dlx", std::ios::binary);
  out << text;
}

struct Placed { int timeline, module, start, end; };

// The first slot where two timelines differ, or "" when they hold the same routines.
std::string FirstDifference(const Timeline& got, const Timeline& want) {
  const struct { const char* name; const SceneProc* got; const SceneProc* want; } arrays[] = {
      {"start", got.StartSlots, want.StartSlots},
      {"render", got.RenderSlots, want.RenderSlots},
      {"update", got.UpdateSlots, want.UpdateSlots},
  };
  for (const auto& array : arrays) {
    for (int32_t t = 0; t <= TimelineCapacity; ++t) {
      if (array.got[t] != array.want[t]) return std::string(array.name) + " slot " + std::to_string(t);
    }
  }
  return "";
}

// A script text with its outcome: the exact fatal message, or the slots and music values.
struct Case {
  const char* what;
  std::string text;
  const char* error;  // null: the script reads
  std::vector<Placed> placed;
  std::string musicFile;
  int32_t musicOffset, musicEndTime;
};

std::string Scene(const char* message) {
  return std::string("Something is wrong with the Script! (") + message + ")";
}

const char* const EmptyCommand = "Empty Command?";
const char* const SceneName = "Could not read out the Scene Name";
const char* const TimelineId = "Could not read Timeline ID";
const char* const SceneStart = "Could not read Scene Start Time";
const char* const SceneEnd = "Could not read Scene End Time";
const char* const MusicStart = "Could not read Module Start Time";
const char* const MusicEnd = "Could not read Module End Time";
const char* const MusicState = "Could not read Module State";

std::string Example(const char* eol) {
  return std::string("Schedule of the production") + eol + "@music theme tune.mp3 0 0 0" + eol +
         "@scene Scene1 1 0 4000 intro" + eol + "@scene Scene2 1 4000 5000 tunnel" + eol +
         "@fx reserved";
}
const std::vector<Placed> ExamplePlaced = {{1, 1, 0, 4000}, {1, 2, 4000, 5000}};

// A command line cut at 255 characters right before the blank that would end its End field.
std::string EndBlankPastTheCut() {
  std::string line = "@scene Scene1 1 0 ";
  line += std::string(255 - line.size() - 2, '0') + "10";
  return line + " \n";
}

// A free-text line whose skipped tail would be a bad command line if it were read as a line.
std::string LongCommentThenScene() {
  std::string line = std::string(255, 'x') + "@scene Nobody 1 0 10 ";
  line += std::string(300 - line.size(), 'y');
  return line + "\n@scene Scene1 1 0 10 \n";
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Line ends, comments and the example schedule.
      {"CR LF", Example("\r\n") + "\r\n", nullptr, ExamplePlaced, "tune.mp3", 0, 0},
      {"LF, last line unended", Example("\n"), nullptr, ExamplePlaced, "tune.mp3", 0, 0},
      {"lone CR", Example("\r"), nullptr, ExamplePlaced, "tune.mp3", 0, 0},
      {"lone CR splits lines", "comment\r@music\r", EmptyCommand, {}, "", 0, 0},
      {"LF splits lines", "comment\n@scene\n", EmptyCommand, {}, "", 0, 0},
      {"mixed ends, empty lines", "@scene Scene1 1 0 10 \r\n\n\r\r\n@scene Scene2 3 20 30 ",
       nullptr, {{1, 1, 0, 10}, {3, 2, 20, 30}}, "", 0, 0},
      {"empty file", "", nullptr, {}, "", 0, 0},
      {"ignored lines",
       "@Scene Scene1 1 0 10 \n@scenery Scene1 1 0 10 \n @scene Scene1 1 0 10 \n"
       "\t@scene Scene1 1 0 10 \n@other words here\n#@scene Nobody 1 0 10 \n"
       "@music\ttheme tune.mp3 0 0 0\n@fx anything at all\n@fx \n",
       nullptr, {}, "", 0, 0},
      {"300-character comment line", LongCommentThenScene(), nullptr, {{1, 1, 0, 10}}, "", 0, 0},
      {"300-character command line", "@scene Scene1 1 0 10 " + std::string(280, 'z') +
       "\n@scene Scene2 1 20 30 \n", nullptr, {{1, 1, 0, 10}, {1, 2, 20, 30}}, "", 0, 0},
      {"blank after End beyond 255", EndBlankPastTheCut(), SceneEnd, {}, "", 0, 0},
      // Command lines without a blank.
      {"@music alone", "@music", EmptyCommand, {}, "", 0, 0},
      {"@scene alone", "@scene\r\n", EmptyCommand, {}, "", 0, 0},
      {"@fx alone", "@fx\n", EmptyCommand, {}, "", 0, 0},
      {"tab is no blank", "@scene\tScene1\t1\t0\t10\t\n", EmptyCommand, {}, "", 0, 0},
      // Music lines.
      {"last music line wins", "@music a first.ogg 10 20 0\n@music b second.ogg 30 40 1\n",
       nullptr, {}, "second.ogg", 30, 40},
      {"State after two blanks", "@music a f.ogg 1 2  3", nullptr, {}, "f.ogg", 1, 2},
      {"State after a tab", "@music a f.ogg $10 -2 \t3\n", nullptr, {}, "f.ogg", 16, -2},
      {"Offset not a number", "@music a f.ogg x 0 0", MusicStart, {}, "", 0, 0},
      {"Offset empty", "@music a f.ogg  0 0 0", MusicStart, {}, "", 0, 0},
      {"End not a number", "@music a f.ogg 0 y 0", MusicEnd, {}, "", 0, 0},
      {"End without a blank", "@music a f.ogg 0 0", MusicEnd, {}, "", 0, 0},
      {"blank after State", "@music a f.ogg 0 0 0 \n", MusicState, {}, "", 0, 0},
      {"State empty", "@music a f.ogg 0 0 ", MusicState, {}, "", 0, 0},
      {"State with more words", "@music a f.ogg 0 0 1 2", MusicState, {}, "", 0, 0},
      {"State overflows", "@music a f.ogg 0 0 2147483648", MusicState, {}, "", 0, 0},
      // Scene names.
      {"names are case-sensitive", "@scene scene1 1 0 10 ", SceneName, {}, "", 0, 0},
      {"unknown name", "@scene Nobody 1 0 10 ", SceneName, {}, "", 0, 0},
      {"empty name from two blanks", "@scene  Scene1 1 0 10 ", SceneName, {}, "", 0, 0},
      {"name without a blank", "@scene Scene1", SceneName, {}, "", 0, 0},
      {"highest index wins", "@scene Dup 1 0 10 ", nullptr, {{1, 7, 0, 10}}, "", 0, 0},
      {"lines before an error", "@scene Scene1 1 0 10 \n@scene Nobody 1 0 10 \n", SceneName,
       {}, "", 0, 0},
      // Timeline numbers: a number naming no timeline is as bad as no number.
      {"Timeline not a number", "@scene Scene1 x 0 10 ", TimelineId, {}, "", 0, 0},
      {"Timeline empty", "@scene Scene1  1 0 10 ", TimelineId, {}, "", 0, 0},
      {"Timeline without a blank", "@scene Scene1 1", TimelineId, {}, "", 0, 0},
      {"Timeline 0", "@scene Scene1 0 0 10 ", TimelineId, {}, "", 0, 0},
      {"Timeline 11", "@scene Scene1 11 0 10 ", TimelineId, {}, "", 0, 0},
      {"Timeline -1", "@scene Scene1 -1 0 10 ", TimelineId, {}, "", 0, 0},
      {"Timeline entry empty", "@scene Scene1 2 0 10 ", TimelineId, {}, "", 0, 0},
      {"Timeline beyond 32 bits", "@scene Scene1 4294967297 0 10 ", TimelineId, {}, "", 0, 0},
      {"Timeline as hex", "@scene Scene2 $3 100 200 ", nullptr, {{3, 2, 100, 200}}, "", 0, 0},
      // Numbers.
      {"$10 and %101", "@scene Scene1 1 $10 %101 ", nullptr, {{1, 1, 16, 5}}, "", 0, 0},
      {"-5 and &17", "@scene Scene1 1 -5 &17 x", nullptr, {{1, 1, -5, 15}}, "", 0, 0},
      {"+7 and mixed-case hex", "@scene Scene1 1 +7 $fF ", nullptr, {{1, 1, 7, 255}}, "", 0, 0},
      {"sign before prefix", "@scene Scene1 1 -$10 %0 ", nullptr, {{1, 1, -16, 0}}, "", 0, 0},
      {"leading tab skipped", "@scene Scene1 1 \t12 20 ", nullptr, {{1, 1, 12, 20}}, "", 0, 0},
      {"32-bit extremes", "@scene Scene1 1 -2147483648 2147483647 ", nullptr,
       {{1, 1, INT32_MIN, INT32_MAX}}, "", 0, 0},
      {"start window at the top", "@scene Scene1 1 2147483647 2147483647 ", nullptr,
       {{1, 1, INT32_MAX, INT32_MAX}}, "", 0, 0},
      {"slots past the array", "@scene Scene1 1 599950 600100 ", nullptr,
       {{1, 1, 599950, 600100}}, "", 0, 0},
      {"Start with a letter", "@scene Scene1 1 1a 10 ", SceneStart, {}, "", 0, 0},
      {"Start empty", "@scene Scene1 1  0 10 ", SceneStart, {}, "", 0, 0},
      {"Start beyond 32 bits", "@scene Scene1 1 2147483648 10 ", SceneStart, {}, "", 0, 0},
      {"Start prefix alone", "@scene Scene1 1 $ 10 ", SceneStart, {}, "", 0, 0},
      {"Start sign alone", "@scene Scene1 1 - 10 ", SceneStart, {}, "", 0, 0},
      {"Start 0x prefix", "@scene Scene1 1 0x10 20 ", SceneStart, {}, "", 0, 0},
      {"Start trailing tab", "@scene Scene1 1 12\t 20 ", SceneStart, {}, "", 0, 0},
      {"End without a blank", "@scene Scene1 1 0 4000", SceneEnd, {}, "", 0, 0},
      {"End as 1e3", "@scene Scene1 1 0 1e3 ", SceneEnd, {}, "", 0, 0},
      {"End below 32 bits", "@scene Scene1 1 0 -2147483649 ", SceneEnd, {}, "", 0, 0},
      {"End hex beyond 32 bits", "@scene Scene1 1 0 $80000000 ", SceneEnd, {}, "", 0, 0},
      {"End 2 in binary", "@scene Scene1 1 0 %102 ", SceneEnd, {}, "", 0, 0},
      {"End 8 in octal", "@scene Scene1 1 0 &18 ", SceneEnd, {}, "", 0, 0},
      {"End G in hex", "@scene Scene1 1 0 $1G ", SceneEnd, {}, "", 0, 0},
  };
  return cases;
}
}  // namespace

// A script expected to read that fails ends the whole test program; this names the case.
const char* CaseReading = nullptr;
void NameTheFatalCase() {
  if (CaseReading)
    std::fprintf(stderr, "script case \"%s\" ended the process:\n%s\n", CaseReading,
                 ReadFile("error.txt").c_str());
}

TEST_F(ScriptTest, EachScriptReadsOrFailsWithItsMessage) {
  std::atexit(NameTheFatalCase);
  // The scripts that read go first: each failing one runs in a forked child, after which every
  // page the parent writes faults again, and the scripts that read rewrite whole timelines.
  // The failing ones need no reset: their child dies before anything is looked at.
  for (const Case& c : Cases()) {
    if (c.error) continue;
    SCOPED_TRACE(c.what);
    ResetState();
    WriteScript(c.text);
    CaseReading = c.what;
    LoadScript("script.dlx");
    CaseReading = nullptr;
    EXPECT_FALSE(fs::exists("error.txt"));
    EXPECT_EQ(MusicFile, c.musicFile);
    EXPECT_EQ(MusicOffset, c.musicOffset);
    EXPECT_EQ(MusicEndTime, c.musicEndTime);
    for (int id : {1, 3}) {
      ClearTimeline(want);
      for (const Placed& p : c.placed) {
        if (p.timeline == id) ScheduleScene(want, Modules[p.module], p.start, p.end);
      }
      EXPECT_EQ(FirstDifference(*Timelines[id], *want), "") << "timeline " << id;
    }
  }
  for (const Case& c : Cases()) {
    if (!c.error) continue;
    SCOPED_TRACE(c.what);
    fs::remove("error.txt");
    WriteScript(c.text);
    EXPECT_EXIT(LoadScript("script.dlx"), ::testing::ExitedWithCode(FatalErrorExitCode), "");
    EXPECT_EQ(ReadFile("error.txt"), ErrorFileFor(Scene(c.error)));
  }
}

TEST_F(ScriptTest, UnopenableScriptIsFatal) {
  fs::create_directory("folder.dlx");
  for (const char* name : {"missing.dlx", "folder.dlx", ""}) {
    SCOPED_TRACE(name);
    fs::remove("error.txt");
    EXPECT_EXIT(LoadScript(name), ::testing::ExitedWithCode(FatalErrorExitCode), "");
    EXPECT_EQ(ReadFile("error.txt"), ErrorFileFor("Could not load Script file!"));
  }
}

TEST_F(ScriptTest, ReadFailureAfterOpeningIsTheDataFileError) {
  // This file opens, but reading its first bytes fails: address 0 of the process is unmapped.
  try {
    LoadScript("/proc/self/mem");
    FAIL() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), std::string("/proc/self/mem: ") + std::strerror(EIO));
  }
  EXPECT_FALSE(fs::exists("error.txt"));
}

TEST_F(ScriptTest, FrameDispatchFollowsTheScriptedSchedule) {
  WriteScript(Example("\r\n"));
  LoadScript("script.dlx");
  const DispatchRow rows[] = {
      {0, {11, 12}, {13}},      {100, {11, 12}, {13}},    {101, {12}, {13}},
      {3999, {12}, {13}},       {4000, {21, 22}, {23}},   {4100, {21, 22}, {23}},
      {4101, {22}, {23}},       {5000, {22}, {23}},       {5001, {}, {}},
  };
  ExpectDispatch(rows);
}
