#include "engine/timeline/script.h"

std::string MusicFile;
int32_t MusicOffset = 0;
int32_t MusicEndTime = 0;
