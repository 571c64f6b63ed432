// dev_reload.h — the coder mode's reload: a saved file is read again and takes the place of
// what it made at start-up, while the show plays on. Nothing of it runs without --dev.
//
//   script.dlx            fresh timelines from the new script; the clock goes on, and the
//                         scene covering it runs its set-up when it or its window changed
//   data/*.hwl            decoded again into the same GL texture name
//   data/redcheckers.tex  generated again into the same GL texture name
//   the soundtrack        opened again at the clock
// A file that cannot be used changes nothing: the show keeps the last good version, and the
// error is the text the program would have ended with.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/timeline/timeline.h"

enum class DevReloadKind { None, Script, Picture, Checker, Soundtrack };

constexpr const char* DevScriptFile = "script.dlx";

// What a save of File reloads, for a show whose soundtrack is MusicFile.
DevReloadKind DevReloadKindOf(const std::string& file, const std::string& musicFile);
// The files the show read: the script, its pictures, the checker recipe and the soundtrack.
std::vector<std::string> DevWatchedFiles(const std::string& musicFile);

// True when the scene covering Clock on After is not the one covering it on Before: another
// routine, or the same one with its unbroken run of render slots moved. Either way its set-up
// runs again; a scene whose window stayed keeps its state.
bool DevSceneChanged(const Timeline& before, const Timeline& after, int32_t clock);

// Applies a save of File at Clock (held when Paused). False with Error as "FILE:LINE: message"
// (or "FILE: message") when the file cannot be used; the show then stays as it was.
bool DevReload(const std::string& file, int32_t clock, bool paused, std::string* error);
