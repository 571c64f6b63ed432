// music.cpp — placeholder bodies until the sound layer lands.
#include "engine/music/music.h"

#include <algorithm>

void StartMusic(bool) {}
void EnableSpectrum() {}
int32_t ReadDemoClock() { return 0; }
void ReadSpectrum(float* dest) { std::fill(dest, dest + SpectrumSize, 0.0f); }
void StopMusic() {}
