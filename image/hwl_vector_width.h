// hwl_vector_width.h — wider vectors for the decoder's loops where the machine has them.
//
// HWL_WIDE_LOOPS before a function makes the compiler build it twice, for the x86-64
// baseline (SSE2) and for AVX2, and pick one when the program loads by what the processor
// offers. The loops are plain IEEE double arithmetic, which gives the same bits at every
// vector width; fused multiply-add stays off (it is a separate feature and this folder is
// built without contraction), so both builds produce the same pixels.
#pragma once

// GCC on x86-64 Linux only: Clang wants the attribute on a function's first declaration and
// MinGW has no load-time resolver; both build the baseline alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__MINGW32__)
#define HWL_WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define HWL_WIDE_LOOPS
#endif
