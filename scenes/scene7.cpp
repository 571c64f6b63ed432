// scene7.cpp — Rippling picture sheet. Still to be drawn: the routines are empty for now.
#include "scenes/scene_table.h"

void Scene7Start() {}
void Scene7Render() {}
void Scene7Update() {}
