// generators.h — the operations that fill a whole layer with new content (codes 0 … 8).
// None reads the layer's previous content; perlinNoise also overwrites the scratch buffer.
#pragma once

void subPlasma(int layer, int step, int seed, int amplitude, bool colour);
void sinePlasma(int layer, float fx, float fy, float amplitude);
void perlinNoise(int layer, int step, int seed, int amplitude, int persistence, int octaves,
                 bool colour);
void particle(int layer, float falloff);
void colorLayer(int layer, int red, int green, int blue);
void checkerBoardLayer(int layer, int cellWidth, int cellHeight, int red1, int green1, int blue1,
                       int red2, int green2, int blue2);
void blobsLayer(int layer, int seed, int count, bool colour);
// x0, y0 the corner, width and height the extent, limit the escape bound of |z|^2 (16).
void mandelBrot(int layer, float x0, float width, float y0, float height, float limit);
void cellMachine(int layer, int seed, int rule);
