// scene_table.h — the eleven scenes of the production, in registration order.
#pragma once
#include <cstdint>

#include "engine/timeline/scene_module.h"

struct SceneInfo {
  const char* name;     // the module name the script refers to
  int32_t code;         // what the start guard stores in the timeline's CurrentScene
  float clearRed, clearGreen, clearBlue;
  SceneProc start, render, update;
};

constexpr int SceneCount = 11;
// Entry n - 1 is Scene n.
extern const SceneInfo SceneTable[SceneCount];

// The routines of each scene; defined in the scene's own file.
#define CL_SCENE_ROUTINES(n) void Scene##n##Start(); void Scene##n##Render(); void Scene##n##Update();
CL_SCENE_ROUTINES(1)
CL_SCENE_ROUTINES(2)
CL_SCENE_ROUTINES(3)
CL_SCENE_ROUTINES(4)
CL_SCENE_ROUTINES(5)
CL_SCENE_ROUTINES(6)
CL_SCENE_ROUTINES(7)
CL_SCENE_ROUTINES(8)
CL_SCENE_ROUTINES(9)
CL_SCENE_ROUTINES(10)
CL_SCENE_ROUTINES(11)
#undef CL_SCENE_ROUTINES
