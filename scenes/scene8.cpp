// scene8.cpp — Flapping tile wall. Still to be drawn: the routines are empty for now.
#include "scenes/scene_table.h"

void Scene8Start() {}
void Scene8Render() {}
void Scene8Update() {}
