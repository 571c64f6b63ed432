// production.h — building and freeing every object of the production.
#pragma once
#include <string>
#include <vector>

// Every picture the start-up loads, in the order it loads them: the loading picture, then
// the production's 44.
std::vector<std::string> StartupPictureFiles();
// Starts decoding them on worker threads (one per core beyond the first), so most of
// LoadTexture's work is done by the time the loading screen and LoadProduction ask for each
// picture.
void StartDecodingStartupPictures();

// The scene modules and the empty timelines the script names (no GL needed).
void CreateProductionSchedule();
void LoadProduction();
void FreeProduction();
