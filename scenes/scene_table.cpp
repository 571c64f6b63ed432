/*
 * Holds one row per scene with its code, clear colour and three routines. SceneStartGuard indexes
 * it by scene number less one, so the rows must stay in scene order.
 */
#include "scenes/scene_table.h"

// The number is pasted into the names, so CL_SCENE(8, ...) yields "Scene8" with Scene8Start,
// Scene8Render and Scene8Update.
#define CL_SCENE(n, code, r, g, b) \
  {"Scene" #n, code, r, g, b, Scene##n##Start, Scene##n##Render, Scene##n##Update}

const SceneInfo SceneTable[SceneCount] = {
    CL_SCENE(1, 10, 0.6f, 0.0f, 0.0f),  CL_SCENE(2, 20, 0.3f, 0.0f, 0.0f),
    CL_SCENE(3, 30, 0.3f, 0.0f, 0.0f),  CL_SCENE(4, 40, 0.3f, 0.0f, 0.0f),
    CL_SCENE(5, 50, 0.2f, 0.0f, 0.0f),  CL_SCENE(6, 60, 0.0f, 0.0f, 0.0f),
    CL_SCENE(7, 70, 0.3f, 0.0f, 0.0f),  CL_SCENE(8, 80, 0.3f, 0.0f, 0.0f),
    CL_SCENE(9, 90, 0.25f, 0.0f, 0.0f), CL_SCENE(10, 100, 0.6f, 0.0f, 0.0f),
    CL_SCENE(11, 110, 0.25f, 0.0f, 0.0f),
};
#undef CL_SCENE
