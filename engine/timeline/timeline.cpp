// timeline.cpp — placeholder bodies until the timeline lands.
#include "engine/timeline/timeline.h"

void DispatchFrame() {}
void DispatchUpdate() {}
