#pragma once
// Operations that move pixels instead of changing their values (codes 40 ... 49).
// src and dst may name the same layer in every one of them: each reads from a copy in the
// scratch buffer, or builds its result there first. Layer indices and limits are the
// caller's to check (the .tex loader refuses bad records before replaying).

// Wave displacement: row y is shifted by ax * sin(fy * y), and each column x by
// ay * sin(fx * x) vertically.
void sineDistort(int src, int dst, float fy, float ax, float fx, float ay);
// Swirl inside the circle of radius W div 2; radiusScale must not be 0.
void twirlLayer(int src, int dst, float strength, float radiusScale);
// Displaces every pixel of src by the brightness of map, scaled by xScale and yScale.
void mapDistort(int src, int map, int dst, float xScale, float yScale);
// The picture at half size, four times.
void tileLayer(int src, int dst);
// Random jitter of up to 2^(bits - 1) pixels; bits must lie in 0 ... 16.
void noiseDistort(int src, int dst, int seed, int bits);
// Moves the picture by (-xOffset, -yOffset) with wrap-around.
void moveDistort(int src, int dst, int xOffset, int yOffset);
// Four-fold mirror of one quadrant; quadrant must lie in 1 ... 4.
void kaleidLayer(int src, int dst, int quadrant);
// Tunnel projection: columns run round the tunnel, rows into its depth.
void tunnelDistort(int src, int dst, float depth);
// Gradient direction of every channel mapped round the circle onto 0 ... 255.
void sculptureLayer(int src, int dst);
// Log-polar mapping: columns are angles, rows the logarithm of the radius.
void logPolLayer(int src, int dst);
