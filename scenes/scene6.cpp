// scene6.cpp — Wire petals and flare swarm. Still to be drawn: the routines are empty for now.
#include "scenes/scene_table.h"

void Scene6Start() {}
void Scene6Render() {}
void Scene6Update() {}
