// loading_screen.h — the loading picture and the progress bar shown while the production loads.
#pragma once

// Sets the GL state the first scene inherits and loads the loading picture.
void InitLoadingScreen();
// Draws and presents one whole frame: the picture with a bar up to Fraction (0…1).
void ShowProgress(double fraction);
// Releases the loading picture once the final progress frame has been shown.
void FreeLoadingScreen();
