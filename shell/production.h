// production.h — building and freeing every object of the production.
#pragma once

void LoadProduction();
void FreeProduction();
