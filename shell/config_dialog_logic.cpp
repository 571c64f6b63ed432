// config_dialog_logic.cpp — the "Config" dialog's template and procedure.
#include "shell/config_dialog_logic.h"

#include <cstdlib>
#include <string>

#include "shell/screen_size.h"
#include "shell/settings.h"

namespace {
// The text is what the list shows, the numbers are what "Go!" stores. Nothing derives one from the
// other, so change them together.
struct Resolution {
  const char* text;
  int32_t width, height;
};
// The list's entries in list order; "Go!" maps the selected index back through this table.
constexpr Resolution Resolutions[] = {
    {"640 x 480", 640, 480},
    {"800 x 600", 800, 600},
    {"1024 x 768", 1024, 768},
};
// Counted from the table, so it is 3 here and the desktop entry has index 3. A row added to the
// table moves that entry along by itself.
constexpr int ResolutionCount = int(sizeof Resolutions / sizeof Resolutions[0]);
// After the three, when the display could be measured: its largest 4:3 size.
constexpr int DesktopEntry = ResolutionCount;
// Matches the start of "640 x 480". The desktop entry begins with "Desktop", so it cannot be
// picked by this prefix even on a small display.
constexpr const char* InitialResolutionPrefix = "640";
constexpr int CancelExitCode = 0;

// Sets the boxes from the current settings. This starting agreement matters, because later clicks
// flip the settings without reading the boxes.
void InitConfigDialog(DialogState* dialog) {
  DialogCheckButton(dialog, ConfigFullscreenBox, Fullscreen);
  DialogCheckButton(dialog, ConfigTrueColorBox, ColorBits == 32);
  DialogCheckButton(dialog, ConfigMusicBox, MusicEnabled);
  for (const Resolution& resolution : Resolutions)
    DialogAddString(dialog, ConfigResolutionList, resolution.text);
  // Added last so that its index equals DesktopEntry; TakeResolution repeats the same size test
  // before using it.
  if (DesktopWidth > 0 && DesktopHeight > 0)
    DialogAddString(dialog, ConfigResolutionList,
                    "Desktop (" + std::to_string(DesktopWidth) + " x " +
                        std::to_string(DesktopHeight) + ")");
  DialogSelectPrefix(dialog, ConfigResolutionList, InitialResolutionPrefix);
}

// Turns the list's selection into the screen size. An index outside the table, negative or too
// high, leaves the size unchanged.
void TakeResolution(const DialogState& dialog) {
  int index = DialogSelectedIndex(dialog, ConfigResolutionList);
  if (index == DesktopEntry && DesktopWidth > 0 && DesktopHeight > 0) {
    ScreenWidth = DesktopWidth;
    ScreenHeight = DesktopHeight;
    return;
  }
  if (index < 0 || index >= ResolutionCount) return;  // nothing chosen: keep the size we have
  ScreenWidth = Resolutions[index].width;
  ScreenHeight = Resolutions[index].height;
}

// Does not return, which is why its calls in the procedure need no break after them.
[[noreturn]] void LeaveWithoutStarting(DialogState* dialog) {
  EndDialog(dialog, 0);
  std::exit(CancelExitCode);
}
}  // namespace

// The labels and the group box have number 0, which none of the procedure's cases use.
const DialogTemplate ConfigDialogTemplate = {
    "Config", 100, 100, 142, 131,
    {
        {ConfigGoButton, DialogControlKind::DefaultButton, "Go!", 5, 111, 50, 14},
        {ConfigCancelButton, DialogControlKind::Button, "Cancel", 85, 111, 50, 14},
        {ConfigResolutionList, DialogControlKind::DropDownList, "", 55, 20, 80, 61},
        {ConfigFullscreenBox, DialogControlKind::CheckBox, "Fullscreen", 12, 58, 53, 8},
        {ConfigTrueColorBox, DialogControlKind::CheckBox, "True Color", 12, 70, 53, 8},
        {ConfigMusicBox, DialogControlKind::CheckBox, "Music", 12, 82, 53, 8},
        {0, DialogControlKind::Text, "Resolution", 10, 22, 36, 8},
        {0, DialogControlKind::GroupBox, "Performance", 4, 44, 130, 54},
        {0, DialogControlKind::CentredText, "ZRX -  Copper Lantern", 7, 5, 120, 8},
    },
};

intptr_t ConfigDialogProc(DialogState* dialog, DialogMessage message, uintptr_t wParam,
                          intptr_t /*lParam*/) {
  switch (message) {
    case DialogMessage::Init:
      InitConfigDialog(dialog);
      break;
    case DialogMessage::Command:
      // The boxes tick themselves; the settings follow each click, so both stay in step.
      switch (wParam) {
        case ConfigFullscreenBox:
          Fullscreen = !Fullscreen;
          break;
        case ConfigTrueColorBox:
          // Any depth other than 32 shows as an unticked box, and a click on it gives 32; the next
          // click gives 16.
          ColorBits = ColorBits == 32 ? 16 : 32;
          break;
        case ConfigMusicBox:
          MusicEnabled = !MusicEnabled;
          break;
        // The three boxes have already been applied click by click, so only the resolution is
        // still to be read.
        case ConfigGoButton:
          TakeResolution(*dialog);
          EndDialog(dialog, 0);
          break;
        case ConfigCancelButton:
          LeaveWithoutStarting(dialog);
        default:
          break;  // Escape's command 2 among them
      }
      break;
    case DialogMessage::Close:
      LeaveWithoutStarting(dialog);
  }
  return 0;
}
