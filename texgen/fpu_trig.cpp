// fpu_trig.cpp — sine and cosine by the x87 instructions.
//
// This file alone is compiled with -funsafe-math-optimizations, which lets the compiler use
// the fsin and fcos instructions for long double sine and cosine: the generator's historical
// arithmetic, and a tenth of the library routines' cost, which dominated every sampled
// distortion. Nothing else lives here, so the flag changes nothing else. The instructions
// only accept |x| < 2^63; fpuSin and fpuCos in layers.h check that first.
#include <cmath>

long double fpuSinInRange(long double x) { return std::sin(x); }
long double fpuCosInRange(long double x) { return std::cos(x); }
