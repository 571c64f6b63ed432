// scene11.cpp — Spiked star and flare stream. Still to be drawn: the routines are empty for now.
#include "scenes/scene_table.h"

void Scene11Start() {}
void Scene11Render() {}
void Scene11Update() {}
