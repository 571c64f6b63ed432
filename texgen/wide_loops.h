// wide_loops.h — wider vectors for the generator's pixel loops where the machine has them.
//
// TEX_WIDE_LOOPS before a function makes the compiler build it twice, for the x86-64
// baseline (SSE2) and for AVX2, and pick one when the program loads by what the processor
// offers. Only integer loops and double arithmetic that is exact or rounds once per
// operation carry it, so both builds give the same pixels; the folder is built without
// contraction, so no fused multiply-add appears either.
#pragma once

// GCC on x86-64 Linux only: Clang wants the attribute on a function's first declaration and
// MinGW has no load-time resolver; both build the baseline alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__MINGW32__)
#define TEX_WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define TEX_WIDE_LOOPS
#endif
