// config_dialog.h — the "Config" dialog that asks for the display settings.
#pragma once

// Shows the dialog modally and writes the settings. "Cancel" and the close box end the
// process with exit code 0 inside; a dialog that cannot be created is fatal.
void RunConfigDialog();
