// production.cpp — placeholder bodies until the production is assembled.
#include "shell/production.h"

void LoadProduction() {}
void FreeProduction() {}
