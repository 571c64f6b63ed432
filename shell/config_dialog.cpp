// config_dialog.cpp — runs the "Config" dialog before any engine window exists.
#include "shell/config_dialog.h"

#include "engine/fatal_error.h"
#include "platform/dialog.h"
#include "shell/config_dialog_logic.h"

void RunConfigDialog() {
  if (PlatformDialogBox(ConfigDialogTemplate, ConfigDialogProc) == -1)
    FatalError("Startup Dialog", "Can`t create startup dialog");
}
