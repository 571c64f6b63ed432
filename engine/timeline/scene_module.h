// scene_module.h — a scene registered by name with its three routines, and the module table.
#pragma once
#include <cstdint>
#include <string>

// A scene routine: no arguments, no result. Slots hold these, never modules, so freeing a module
// leaves every timeline intact.
using SceneProc = void (*)();

// Names are at most this long; longer names are cut, as every string the engine keeps.
constexpr size_t SceneNameLength = 255;

struct SceneModule {
  std::string Name;              // what the script matches, exactly, case included
  SceneProc StartProc = nullptr;   // set-up, scheduled on the first 101 ms of each range
  SceneProc RenderProc = nullptr;  // draws, called before the buffer swap
  SceneProc UpdateProc = nullptr;  // advances state, called after the buffer swap
};

constexpr int ModuleCount = 100;

// Written by the production assembly at start-up (entries 1 to 100; entry 0 is never used);
// the script reader searches it by name. The table refers to modules, it owns none.
extern SceneModule* Modules[ModuleCount + 1];

SceneModule* CreateSceneModule(const std::string& name, SceneProc startProc, SceneProc renderProc,
                               SceneProc updateProc);
// Frees a module made by CreateSceneModule (null is fine) and clears any Modules entry that
// still points at it, so the table never refers to freed memory.
void FreeSceneModule(SceneModule* module);
