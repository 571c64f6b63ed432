// plain_scenes.cpp — Scenes 1 and 10 show nothing but their clear colour: the frame is the
// clear that BeginFrame already made, whatever the scene before them drew.
#include <GL/gl.h>

#include "scenes/scene_kit.h"
#include "scenes/scene_table.h"

void Scene1Start() { SceneStartGuard(1); }
void Scene1Render() { glLoadIdentity(); }
void Scene1Update() {}

void Scene10Start() { SceneStartGuard(10); }
void Scene10Render() { glLoadIdentity(); }
void Scene10Update() {}
