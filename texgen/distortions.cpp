#include "texgen/distortions.h"

#include "texgen/layers.h"

void sineDistort(int /*src*/, int /*dst*/, float /*fy*/, float /*ax*/, float /*fx*/, float /*ay*/) {}
void twirlLayer(int /*src*/, int /*dst*/, float /*strength*/, float /*radiusScale*/) {}
void mapDistort(int /*src*/, int /*map*/, int /*dst*/, float /*xScale*/, float /*yScale*/) {}
void tileLayer(int /*src*/, int /*dst*/) {}
void noiseDistort(int /*src*/, int /*dst*/, int /*seed*/, int /*bits*/) {}
void moveDistort(int /*src*/, int /*dst*/, int /*xOffset*/, int /*yOffset*/) {}
void kaleidLayer(int /*src*/, int /*dst*/, int /*quadrant*/) {}
void tunnelDistort(int /*src*/, int /*dst*/, float /*depth*/) {}
void sculptureLayer(int /*src*/, int /*dst*/) {}
void logPolLayer(int /*src*/, int /*dst*/) {}
