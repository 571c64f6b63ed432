// filters.h — operations that rewrite dst from src value by value or from a 3 × 3 (or row)
// neighbourhood (codes 30 … 39, 50, 51). src and dst may be the same layer: the
// neighbourhood filters read a copy of src in the scratch buffer.
#pragma once

void invertLayer(int src, int dst);
void embossLayer(int src, int dst);
void woodLayer(int src, int dst, int rotation);
void blurLayer(int src, int dst);
void sharpenLayer(int src, int dst);
void edgeHLayer(int src, int dst);
void edgeVLayer(int src, int dst);
void motionBlur(int src, int dst, int radius);
void makeTilable(int src, int dst, int border);
void medianLayer(int src, int dst);
void erodeLayer(int src, int dst);
void dilateLayer(int src, int dst);
