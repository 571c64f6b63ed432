// overlay_compose.h — the blur layers blended in memory: what the GL overlays draw, done on the
// CPU for software rasterisers, where one full-window textured layer costs milliseconds.
//
// Pictures are 32-bit pixels in the frame buffer's memory order (blue, green, red, alpha), rows
// bottom-up as glReadPixels gives them. The arithmetic follows an 8-bit GL pipeline: bilinear
// taps with 8-bit weights, the layer colour's alpha as a byte, colour times alpha and the blend
// each rounded to a byte, so a layer lands within a level or two of what GL draws.
#pragma once
#include <cstdint>
#include <functional>

// One layer as GL draws it: a quad in window coordinates (y downwards; corners top-left,
// bottom-left, bottom-right, top-right) showing the capture's texture window [s0, s1] x [t0, t1]
// (t0 at the bottom-left corner, t1 at the top-left, as the capture stores rows bottom-up),
// modulated by a white colour of the given alpha and blended with (source alpha, one minus
// source alpha).
struct ComposeLayer {
  double x[4], y[4];
  double s0, s1, t0, t1;
  float alpha;
};

struct ComposeFrame {
  const uint32_t* pixels;  // width * height, bottom-up
  int32_t width, height;
  int32_t textureSize;  // side of the square texture the texture coordinates refer to
  // Every pixel's alpha is known to be 255 (read back from a frame buffer without alpha), so
  // nobody needs to look.
  bool opaque = false;
};

// Which inner loop blends a run of pixels: the plain one is the reference, the vector ones give
// its bytes; Fastest is the widest this processor has. A loop the processor lacks runs as plain.
enum class ComposeKernel { Plain, Avx2, Avx512, Fastest };

// Whether the first layers of a long blur are left out where the later ones cover them so
// thickly that their taps cannot move a pixel by more than a level (LeftOut, the overlay path's
// choice; the later blends may round a level or two the other way), or every layer is drawn.
enum class FaintLayers { LeftOut, Drawn };

// Rows [first, end) of the output, bottom-up, all final: handed over in order, on the thread
// that called ComposeLayers, while the other threads go on with the rows above.
using ComposedRows = std::function<void(int32_t first, int32_t end)>;

// out = the frame with every layer blended over it in order. Rows are split between the calling
// thread and `threads - 1` others. `out` holds width * height pixels and must not overlap the
// frame. With `rowsReady`, every row is handed to it once before the call returns, a few
// stripes at a time as they are finished.
void ComposeLayers(const ComposeFrame& frame, const ComposeLayer* layers, int32_t count,
                   uint32_t* out, ComposeKernel kernel, int threads,
                   FaintLayers faintLayers = FaintLayers::LeftOut,
                   const ComposedRows* rowsReady = nullptr);

// True when this processor runs the kernel's own loop (always for Plain and Fastest).
bool ComposeHasKernel(ComposeKernel kernel);
