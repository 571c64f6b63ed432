// config_dialog.cpp — placeholder until the dialog lands: keeps the settings as they are.
#include "shell/config_dialog.h"

void RunConfigDialog() {}
