// file_watch.h — noticing that files were saved, for the coder mode's reload.
//
// The folders holding the files are watched, not the files themselves: editors often save by
// writing a new file and renaming it over the old one, which a watch on the file would lose.
#pragma once
#include <string>
#include <vector>

struct PlatformFileWatch;

// Starts watching Files (paths relative to the working folder or absolute). Null when the
// system cannot watch (the coder mode then plays without reloading).
PlatformFileWatch* PlatformWatchFiles(const std::vector<std::string>& files);
// The watched files saved since the last call, each named once as it was given, in the order
// they were given. Never waits.
std::vector<std::string> PlatformSavedFiles(PlatformFileWatch* watch);
// Accepts null.
void PlatformStopWatch(PlatformFileWatch* watch);
