// hwl_bands.h — the sub-bands of a decomposed plane, for the quantiser and its inverse.
//
// Band i (0 <= i <= L) holds the details of level i: the rows of the level region (width >> i)
// x (height >> i) outside its top-left quarter. Band L + 1 is the approximation, the top-left
// (width >> (L + 1)) x (height >> (L + 1)) rectangle. Together they cover the plane once.
#pragma once

// Calls Visit(y, x0, x1) for each row piece [x0, x1) of row y that belongs to Band.
template <class Visit>
void HwlForEachRowOfBand(int width, int height, int levels, int band, Visit visit) {
  if (band > levels) {
    const int w = width >> (levels + 1), h = height >> (levels + 1);
    for (int y = 0; y < h; ++y) visit(y, 0, w);
    return;
  }
  const int w = width >> band, h = height >> band;
  const int quarterW = width >> (band + 1), quarterH = height >> (band + 1);
  for (int y = 0; y < h; ++y) visit(y, y < quarterH ? quarterW : 0, w);
}
