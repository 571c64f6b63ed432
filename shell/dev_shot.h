// dev_shot.h — F12 in the coder mode: the frame as the scenes drew it, saved as a PNG.
#pragma once
#include <cstdint>
#include <string>

// "shot-NNNNNNN.png": the clock in milliseconds, seven digits.
std::string DevShotName(int32_t clock);
// Reads the Width x Height frame back from the buffer being drawn and writes it to Path.
// False with Error (the system's reason) when the file cannot be written.
bool DevSaveShot(const std::string& path, int width, int height, std::string* error);
