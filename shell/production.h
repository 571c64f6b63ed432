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

// The pictures the show uses while it plays, as named in the data folder.
std::vector<std::string> ProductionPictureFiles();
// The coder mode's reload: File decoded again into the texture it made at start-up, under the
// same GL name (the portrait and its mask make one texture). False with Error, the text loading
// would have ended with, and the old picture kept.
bool ReloadProductionPicture(const std::string& file, std::string* error);
// The same for the generated checker texture, data/redcheckers.tex.
bool ReloadCheckerTexture(std::string* error);
constexpr const char* CheckerTextureFile = "data/redcheckers.tex";

// The scene modules and the empty timelines the script names (no GL needed).
void CreateProductionSchedule();
void LoadProduction();
void FreeProduction();
