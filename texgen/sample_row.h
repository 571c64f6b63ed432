// sample_row.h — many points of a layer sampled at once.
//
// The displacing operations sample one point per pixel. Given a row's points, this computes
// their cosine weights together (the slow part of a sample, a loop the compiler vectorises)
// and then blends each point exactly as sampleLayer does: the same pixels, in less time.
#pragma once
#include <cstdint>

// out[3k … 3k + 2] = sampleLayer(layer, xs[k], ys[k]) for k < count. out must not overlap
// the layer.
void sampleLayerRow(int layer, const float* xs, const float* ys, int32_t count, uint8_t* out);
