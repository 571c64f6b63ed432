// The "Config" dialog's procedure driven without a window: what each sequence of the viewer's
// actions leaves in the settings, and that leaving without starting ends the process cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/config_dialog_logic.h"
#include "shell/screen_size.h"
#include "shell/settings.h"

namespace fs = std::filesystem;

namespace {
// One thing the viewer or the window does, as the window would pass it to the procedure.
struct Step {
  // Command and Close only send a message. Click and Pick change the control's state and then send
  // a command, while ForceSelection changes the state and sends nothing.
  enum Kind { Command, Click, Pick, ForceSelection, Close } kind;
  intptr_t value;  // Command: the raw command; Click: a check box; Pick/ForceSelection: an index
};

// The command travels as a signed value and RunSteps casts it back, so a notification packed by
// DialogCommand arrives unchanged.
Step Cmd(uintptr_t command) { return {Step::Command, intptr_t(command)}; }
Step Click(int box) { return {Step::Click, box}; }
Step Pick(int index) { return {Step::Pick, index}; }
// The list's selection set behind the procedure's back: none (-1) or an index outside the list.
Step Force(int index) { return {Step::ForceSelection, index}; }

// The dialog state keeps items and selections by a control's position in the template, not by its
// id, so the tests look the position up here. Callers index with the result directly and so rely
// on the template holding the list.
int ListIndex() {
  const std::vector<DialogControl>& controls = ConfigDialogTemplate.controls;
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].id == ConfigResolutionList) return int(i);
  return -1;
}

// Init goes first on every call, so the settings a test wants the dialog to start from must be
// applied before this runs. The steps then follow in order on the same state, even after one of
// them has ended the dialog.
void RunSteps(DialogState* dialog, const std::vector<Step>& steps) {
  ConfigDialogProc(dialog, DialogMessage::Init, 0, 0);
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Command:
        ConfigDialogProc(dialog, DialogMessage::Command, uintptr_t(step.value), 0);
        break;
      case Step::Click:  // a check box ticks itself, then tells the procedure
        // The tick is flipped before the command is sent, so the procedure already finds the new
        // state when it handles the click. Two clicks on one box therefore bring it back to where
        // it began.
        DialogCheckButton(dialog, int(step.value),
                          !DialogIsButtonChecked(*dialog, int(step.value)));
        ConfigDialogProc(dialog, DialogMessage::Command, uintptr_t(step.value), 0);
        break;
      case Step::Pick:
        // The index is stored before the notification, in the same order as a click: state first,
        // message second.
        dialog->selected[ListIndex()] = int(step.value);
        ConfigDialogProc(dialog, DialogMessage::Command,
                         DialogCommand(ConfigResolutionList, DialogSelectionChanged), 0);
        break;
      case Step::ForceSelection:
        // With no notification sent, the procedure gets its first chance to meet this index at the
        // next message, which in the table below is Go!.
        dialog->selected[ListIndex()] = int(step.value);
        break;
      case Step::Close:
        ConfigDialogProc(dialog, DialogMessage::Close, 0, 0);
        break;
    }
  }
}

// A snapshot of the five global settings. The tables fill it by position, so the field order
// matters: {640, 480, 16, true, true} is width, height, bits, fullscreen, music.
struct Settings {
  int32_t width, height, bits;
  bool fullscreen, music;
};
Settings Current() { return {ScreenWidth, ScreenHeight, ColorBits, Fullscreen, MusicEnabled}; }
// The settings are globals that outlive a test, so each table row that checks them writes all five
// first and inherits nothing from the row before.
void Apply(const Settings& s) {
  ScreenWidth = s.width;
  ScreenHeight = s.height;
  ColorBits = s.bits;
  Fullscreen = s.fullscreen;
  MusicEnabled = s.music;
}

constexpr Settings Defaults = {640, 480, 32, true, true};
}  // namespace

// Sends only Init and compares the controls with the settings applied just before. The three-entry
// list holds only while DesktopWidth and DesktopHeight are 0.
TEST(ConfigDialog, StartsFromTheSettingsWithTheResolutionsInOrderAnd640Selected) {
  struct Row { Settings before; bool fullscreen, trueColor, music; };
  const Row rows[] = {
      {Defaults, true, true, true},
      {{1024, 768, 16, false, false}, false, false, false},
      {{800, 600, 24, true, false}, true, false, false},  // only 32 bits ticks "True Color"
  };
  for (const Row& row : rows) {
    Apply(row.before);
    DialogState dialog = CreateDialogState(ConfigDialogTemplate);
    EXPECT_EQ(ConfigDialogProc(&dialog, DialogMessage::Init, 0, 0), 0);
    EXPECT_EQ(DialogIsButtonChecked(dialog, ConfigFullscreenBox), row.fullscreen);
    EXPECT_EQ(DialogIsButtonChecked(dialog, ConfigTrueColorBox), row.trueColor);
    EXPECT_EQ(DialogIsButtonChecked(dialog, ConfigMusicBox), row.music);
    EXPECT_EQ(dialog.items[ListIndex()],
              (std::vector<std::string>{"640 x 480", "800 x 600", "1024 x 768"}));
    // The first entry is expected in every row, even the one that starts at 1024 x 768: the
    // opening selection does not follow the size setting.
    EXPECT_EQ(DialogSelectedIndex(dialog, ConfigResolutionList), 0);
    EXPECT_FALSE(dialog.ended);
  }
}

TEST(ConfigDialog, AMeasuredDisplayAddsItsOwnSizeAsTheFourthEntry) {
  Apply(Defaults);
  // The size is set by hand in place of MeasureDesktop, so the test needs no display. It has to be
  // in place before Init, after which the fourth entry is expected.
  DesktopWidth = 1440;
  DesktopHeight = 1080;
  DialogState dialog = CreateDialogState(ConfigDialogTemplate);
  ConfigDialogProc(&dialog, DialogMessage::Init, 0, 0);
  EXPECT_EQ(dialog.items[ListIndex()],
            (std::vector<std::string>{"640 x 480", "800 x 600", "1024 x 768",
                                      "Desktop (1440 x 1080)"}));
  EXPECT_EQ(DialogSelectedIndex(dialog, ConfigResolutionList), 0);
  // RunSteps sends Init a second time to the same dialog, so index 3 must still mean the desktop
  // entry afterwards for the pick to give 1440 x 1080.
  RunSteps(&dialog, {Pick(3), Cmd(ConfigGoButton)});
  EXPECT_EQ(ScreenWidth, 1440);
  EXPECT_EQ(ScreenHeight, 1080);
  // Left at 1440 x 1080, the globals would give later dialogs a fourth entry, and the row below
  // that forces index 3 as a selection outside the list would no longer test that.
  DesktopWidth = DesktopHeight = 0;
  Apply(Defaults);
}

// Each row starts from its own settings and a new dialog, plays its steps and compares all five
// settings, including those the steps should leave alone.
TEST(ConfigDialog, ActionSequencesWriteTheSettings) {
  struct Row {
    const char* what;
    Settings before;
    std::vector<Step> steps;
    bool ended;
    Settings after;
  };
  // In "back to 640 x 480" the dialog starts from 1024 x 768, index 2 is picked and then index 0,
  // and Go! takes the last pick. In "Escape then Go!" the dialog must survive Escape, or the later
  // pick of index 1 could not give 800 x 600.
  const Row rows[] = {
      {"Go! untouched", Defaults, {Cmd(ConfigGoButton)}, true, Defaults},
      {"True Color cleared", Defaults, {Click(ConfigTrueColorBox), Cmd(ConfigGoButton)}, true,
       {640, 480, 16, true, true}},
      {"True Color twice", Defaults,
       {Click(ConfigTrueColorBox), Click(ConfigTrueColorBox), Cmd(ConfigGoButton)}, true,
       Defaults},
      {"Fullscreen and Music cleared", Defaults,
       {Click(ConfigFullscreenBox), Click(ConfigMusicBox), Cmd(ConfigGoButton)}, true,
       {640, 480, 32, false, false}},
      {"800 x 600", Defaults, {Pick(1), Cmd(ConfigGoButton)}, true, {800, 600, 32, true, true}},
      {"1024 x 768", Defaults, {Pick(2), Cmd(ConfigGoButton)}, true,
       {1024, 768, 32, true, true}},
      {"back to 640 x 480", {1024, 768, 32, true, true}, {Pick(2), Pick(0), Cmd(ConfigGoButton)},
       true, Defaults},
      {"a pick is taken only by Go!", Defaults, {Pick(2)}, false, Defaults},
      {"no selection keeps the size", {800, 600, 32, true, true},
       {Force(-1), Cmd(ConfigGoButton)}, true, {800, 600, 32, true, true}},
      {"a selection outside the list keeps the size", {800, 600, 32, true, true},
       {Force(3), Cmd(ConfigGoButton)}, true, {800, 600, 32, true, true}},
      {"Escape does nothing", Defaults, {Cmd(DialogEscapeCommand)}, false, Defaults},
      {"Escape then Go!", Defaults, {Cmd(DialogEscapeCommand), Pick(1), Cmd(ConfigGoButton)},
       true, {800, 600, 32, true, true}},
      {"the list's own notification is no Go!", Defaults,
       {Cmd(DialogCommand(ConfigGoButton, DialogSelectionChanged))}, false, Defaults},
      {"unknown commands do nothing", Defaults, {Cmd(1), Cmd(50), Cmd(0), Cmd(100)}, false,
       Defaults},
      {"16 bits ticked becomes 32", {640, 480, 16, true, true},
       {Click(ConfigTrueColorBox), Cmd(ConfigGoButton)}, true, Defaults},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Apply(row.before);
    DialogState dialog = CreateDialogState(ConfigDialogTemplate);
    RunSteps(&dialog, row.steps);
    Settings after = Current();
    EXPECT_EQ(dialog.ended, row.ended);
    // The result is 0 in every row, whether Go! ended the dialog or it is still open, so only the
    // ended flag tells the two apart.
    EXPECT_EQ(dialog.result, 0);
    EXPECT_EQ(after.width, row.after.width);
    EXPECT_EQ(after.height, row.after.height);
    EXPECT_EQ(after.bits, row.after.bits);
    EXPECT_EQ(after.fullscreen, row.after.fullscreen);
    EXPECT_EQ(after.music, row.after.music);
    // Ticks and settings stay in step through every click.
    EXPECT_EQ(DialogIsButtonChecked(dialog, ConfigFullscreenBox), after.fullscreen);
    EXPECT_EQ(DialogIsButtonChecked(dialog, ConfigTrueColorBox), after.bits == 32);
    EXPECT_EQ(DialogIsButtonChecked(dialog, ConfigMusicBox), after.music);
  }
}

// Runs each way of leaving in a forked child, since the dialog ends the whole process. The working
// directory is an empty temporary one, so a file written there by relative path would show.
TEST(ConfigDialog, CancelAndCloseEndTheProcessWithSuccessAndWriteNoFile) {
  // The fast style forks without a new program, so the child writes into this very directory.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The working directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  fs::path old = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("cl-dialog-" + std::to_string(getpid()));
  // A folder left by an earlier process with the same id could hold files and fail the emptiness
  // check.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  struct Row { const char* what; std::vector<Step> steps; };
  const Row rows[] = {
      {"Cancel", {Cmd(ConfigCancelButton)}},
      {"close box", {Step{Step::Close, 0}}},
      {"Cancel after changes", {Click(ConfigTrueColorBox), Pick(2), Cmd(ConfigCancelButton)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Clicks and picks change the settings in the child's memory only, so the parent's globals
    // need no restoring. Exit code 3 differs from the expected 0, which makes a dialog that merely
    // returns fail the test.
    EXPECT_EXIT(
        {
          DialogState dialog = CreateDialogState(ConfigDialogTemplate);
          RunSteps(&dialog, row.steps);
          std::exit(3);  // never reached when the dialog ends the process itself
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::is_empty(dir));
  }
  // Steps out of the temporary folder before deleting it, so the process is not left in a
  // directory that no longer exists.
  fs::current_path(old);
  fs::remove_all(dir);
}
