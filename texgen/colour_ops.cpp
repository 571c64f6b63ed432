#include "texgen/colour_ops.h"

#include "texgen/layers.h"

void addLayers(int /*srcA*/, int /*srcB*/, int /*dst*/, float /*weightA*/, float /*weightB*/) {}
void mulLayers(int /*srcA*/, int /*srcB*/, int /*dst*/, float /*weightA*/, float /*weightB*/) {}
void randCombineLayers(int /*srcA*/, int /*srcB*/, int /*dst*/, float /*shareA*/, float /*shareB*/) {}
void minCombineLayers(int /*srcA*/, int /*srcB*/, int /*dst*/, float /*weightA*/, float /*weightB*/) {}
void maxCombineLayers(int /*srcA*/, int /*srcB*/, int /*dst*/, float /*weightA*/, float /*weightB*/) {}
void xorLayers(int /*srcA*/, int /*srcB*/, int /*dst*/, float /*weightA*/, float /*weightB*/) {}
void orLayers(int /*srcA*/, int /*srcB*/, int /*dst*/, float /*weightA*/, float /*weightB*/) {}
void andLayers(int /*srcA*/, int /*srcB*/, int /*dst*/, float /*weightA*/, float /*weightB*/) {}
void scaleLayerRGB(int /*src*/, int /*dst*/, float /*redFactor*/, float /*greenFactor*/, float /*blueFactor*/) {}
void scaleLayerHSV(int /*src*/, int /*dst*/, float /*hueFactor*/, float /*saturationFactor*/, float /*valueFactor*/) {}
void adjustLayerRGB(int /*src*/, int /*dst*/, int /*redOffset*/, int /*greenOffset*/, int /*blueOffset*/) {}
void adjustLayerHSV(int /*src*/, int /*dst*/, float /*hueOffset*/, float /*saturationOffset*/, float /*valueOffset*/) {}
void sineLayerRGB(int /*src*/, int /*dst*/, float /*redFrequency*/, float /*greenFrequency*/, float /*blueFrequency*/) {}
void equalizeRGB(int /*src*/, int /*dst*/) {}
void stretchRGB(int /*src*/, int /*dst*/) {}
Hsv rgbToHsv(int /*r*/, int /*g*/, int /*b*/) { return Hsv{-1.0f, 0.0f, 0.0f}; }
RgbF hsvToRgb(float /*h*/, float /*s*/, float /*v*/) { return RgbF{0.0f, 0.0f, 0.0f}; }
