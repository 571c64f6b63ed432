// script.h — the timeline script reader and the music settings it writes.
#pragma once
#include <cstdint>
#include <string>

// Written by LoadScript; read by start-up, the music layer and the frame loop's end test.
extern std::string MusicFile;  // empty: the script named no music
extern int32_t MusicOffset;    // byte offset of the music inside MusicFile
extern int32_t MusicEndTime;   // milliseconds; 0 until the script or the stream sets it
