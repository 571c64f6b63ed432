// loading_picture.h — a small stand-in for the production's loading picture.
#pragma once

// Writes a 64 × 64 HWL picture: the upper half cyan, the lower half magenta (blue is full in
// both, so both are opaque once blue becomes alpha), with a black and so see-through block in
// the middle of the upper half, away from the rows the tests look at for edges.
void WriteLoadingPicture(const char* fileName);
