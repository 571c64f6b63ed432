// loading_screen.cpp — placeholder bodies until the loading screen lands.
#include "shell/loading_screen.h"

void InitLoadingScreen() {}
void ShowProgress(double) {}
void FreeLoadingScreen() {}
