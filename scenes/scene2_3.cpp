// scene2_3.cpp — Swaying wire tubes. Still to be drawn: the routines are empty for now.
#include "scenes/scene_table.h"

void Scene2Start() {}
void Scene2Render() {}
void Scene2Update() {}
void Scene3Start() {}
void Scene3Render() {}
void Scene3Update() {}
