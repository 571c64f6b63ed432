// scene4.cpp — Triangle fans and portrait. Still to be drawn: the routines are empty for now.
#include "scenes/scene_table.h"

void Scene4Start() {}
void Scene4Render() {}
void Scene4Update() {}
