// scene6.h — what Scene 6 lets a test change.
#pragma once
#include <cstdint>

// How many times Scene 6 issues each petal. The written sequence draws every outline 12 times
// and every filled petal 16 times; with blending off and the depth test LEQUAL a repeat lands
// on the same pixels with the same colour, so the show issues each once (a filled petal
// repeated costs a full pass of its pixels on a software rasteriser). Tests set the written
// counts to prove the frames byte-identical. Written only by tests; the scene reads them.
extern int32_t Scene6OutlineIssues, Scene6FilledIssues;
