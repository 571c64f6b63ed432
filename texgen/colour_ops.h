#pragma once
// Operations that combine two layers (codes 10 ... 17) and that remap the values of one
// layer (codes 20 ... 26). All work pixel by pixel (the histogram ones after a counting
// pass), so any of the layers named may be the same.

void addLayers(int srcA, int srcB, int dst, float weightA, float weightB);
void mulLayers(int srcA, int srcB, int dst, float weightA, float weightB);
// Random scatter of pixels of A and B over mid grey; always starts from the same seed.
void randCombineLayers(int srcA, int srcB, int dst, float shareA, float shareB);
void minCombineLayers(int srcA, int srcB, int dst, float weightA, float weightB);
void maxCombineLayers(int srcA, int srcB, int dst, float weightA, float weightB);
void xorLayers(int srcA, int srcB, int dst, float weightA, float weightB);
void orLayers(int srcA, int srcB, int dst, float weightA, float weightB);
void andLayers(int srcA, int srcB, int dst, float weightA, float weightB);

void scaleLayerRGB(int src, int dst, float redFactor, float greenFactor, float blueFactor);
void scaleLayerHSV(int src, int dst, float hueFactor, float saturationFactor, float valueFactor);
void adjustLayerRGB(int src, int dst, int redOffset, int greenOffset, int blueOffset);
void adjustLayerHSV(int src, int dst, float hueOffset, float saturationOffset, float valueOffset);
void sineLayerRGB(int src, int dst, float redFrequency, float greenFrequency, float blueFrequency);
void equalizeRGB(int src, int dst);
void stretchRGB(int src, int dst);

// The colour model of the HSV operations. h is in degrees 0 <= h < 360, or -1 for a grey
// (s = 0); s in 0 ... 1; v in 0 ... 255. rgbToHsv takes channel values 0 ... 255.
struct Hsv {
  float h, s, v;
};
struct RgbF {
  float r, g, b;
};
Hsv rgbToHsv(int r, int g, int b);
RgbF hsvToRgb(float h, float s, float v);
