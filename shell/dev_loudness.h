// dev_loudness.h — the soundtrack's loudness along the show, for the timeline bar.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Decodes File from Offset for ShowEnd milliseconds and gives the loudness (RMS of both
// channels, scaled so the loudest step is 1) of each of Steps equal stretches. Empty when the
// file cannot be decoded.
std::vector<float> DevLoudness(const std::string& file, int32_t offset, int32_t showEnd,
                               int steps);
