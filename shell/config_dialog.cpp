// config_dialog.cpp — runs the "Config" dialog before any engine window exists.
#include "shell/config_dialog.h"

#include <string>

#include "engine/fatal_error.h"
#include "platform/dialog.h"
#include "shell/config_dialog_logic.h"
#include "shell/screen_size.h"

void RunConfigDialog() {
  // The list offers the display's own size when there is a display to measure.
  std::string noDisplay;
  MeasureDesktop(&noDisplay);
  if (PlatformDialogBox(ConfigDialogTemplate, ConfigDialogProc) == -1)
    FatalError("Startup Dialog", "Can`t create startup dialog");
}
