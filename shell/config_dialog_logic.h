// config_dialog_logic.h — what the "Config" dialog looks like and what its procedure does to
// the settings, apart from any window.
#pragma once
#include <cstdint>

#include "platform/dialog.h"

// Control numbers of the "Config" dialog; the procedure compares a command's whole value with
// them, so list notifications (number plus a code in the high bits) match none.
enum ConfigControl : int {
  ConfigResolutionList = 50,
  ConfigFullscreenBox = 71,
  ConfigTrueColorBox = 72,
  ConfigMusicBox = 73,
  ConfigCancelButton = 98,
  ConfigGoButton = 99,
};

// Template 108: caption, position (100, 100), 142 × 131 dialog units, and its nine controls.
extern const DialogTemplate ConfigDialogTemplate;

// Writes ScreenWidth, ScreenHeight, ColorBits, Fullscreen and MusicEnabled directly; holds no
// state of its own and returns 0 for every message. "Cancel" and Close end the dialog and then
// the process, with exit code 0.
intptr_t ConfigDialogProc(DialogState* dialog, DialogMessage message, uintptr_t wParam,
                          intptr_t lParam);
