// scene9.cpp — Tree with leaves and grass. Still to be drawn: the routines are empty for now.
#include "scenes/scene_table.h"

void Scene9Start() {}
void Scene9Render() {}
void Scene9Update() {}
