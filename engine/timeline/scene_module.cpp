// scene_module.cpp — scene modules and the table the script searches.
#include "engine/timeline/scene_module.h"

// Makes and frees scene modules and holds the table that refers to them; making one does not enter
// it in the table.
SceneModule* Modules[ModuleCount + 1] = {};

SceneModule* CreateSceneModule(const std::string& name, SceneProc startProc, SceneProc renderProc,
                               SceneProc updateProc) {
  SceneModule* module = new SceneModule{};
  module->Name = name.substr(0, SceneNameLength);
  module->StartProc = startProc;
  module->RenderProc = renderProc;
  module->UpdateProc = updateProc;
  return module;
}

void FreeSceneModule(SceneModule* module) {
  if (!module) return;
  for (SceneModule*& entry : Modules) {
    // The search goes on after a match, as several entries may hold the same module.
    if (entry == module) entry = nullptr;
  }
  delete module;
}
