// scene5.h — what Scene 5 lets a test change.
#pragma once

// Every ring of the tube is written as 40 triangles 18 degrees apart, two full turns, so
// triangle k + 20 stands where triangle k does. Where the two come out bit-identical (320 of
// the 400 pairs; the others differ in a last bit, sin(a + 360) against sin(a)), the first
// copy cannot show: with blending off and a depth test that lets a tie through, its later
// twin lays the same colour and depth over every pixel it reaches, and leaving it out changes
// neither the nearest depth nor which fragment is last at it. The show leaves those first
// copies out whenever the state makes that true (a filled triangle costs a pass of its pixels
// on a software rasteriser); tests set this to draw the written sequence and prove the frames
// byte-identical. Written only by tests; the scene reads it.
extern bool Scene5DrawsEveryTriangle;
