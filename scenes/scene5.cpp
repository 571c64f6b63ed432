// scene5.cpp — Textured tube. Still to be drawn: the routines are empty for now.
#include "scenes/scene_table.h"

void Scene5Start() {}
void Scene5Render() {}
void Scene5Update() {}
