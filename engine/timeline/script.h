// script.h — the timeline script reader and the music settings it writes.
#pragma once
#include <cstdint>
#include <string>

// Written by LoadScript; read by start-up, the music layer and the frame loop's end test.
extern std::string MusicFile;  // empty: the script named no music
extern int32_t MusicOffset;    // byte offset of the music inside MusicFile
extern int32_t MusicEndTime;   // milliseconds; 0 until the script or the stream sets it

// Reads the script line by line: "@music" sets the music values (the last such line wins),
// "@scene" schedules a registered module on a timeline, every other line is ignored. Runs after
// the modules and timelines are in their tables. A malformed line is fatal under "vlmTimeline"
// with a message naming the field; a file that cannot be opened is fatal with "Could not load
// Script file!"; a read failure once the file is open throws IoError.
void LoadScript(const std::string& fileName);
