// overlay_compose.cpp — blending the blur layers in memory, bands of rows shared out among threads.
#include "engine/fx/overlay_compose.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "engine/fx/overlay_compose_loops.h"
#include "engine/worker_crew.h"

namespace {
LayerMap MapLayer(const ComposeLayer& layer, const ComposeFrame& frame) {
  // Window position of a pixel centre: x + 0.5 across, height - r - 0.5 down.
  const double ex = layer.x[3] - layer.x[0], ey = layer.y[3] - layer.y[0];  // top edge
  const double fx = layer.x[1] - layer.x[0], fy = layer.y[1] - layer.y[0];  // left edge
  const double det = ex * fy - ey * fx;
  auto across = [&](double x, double r) {
    const double px = x + 0.5 - layer.x[0], py = frame.height - r - 0.5 - layer.y[0];
    return det != 0 ? (px * fy - py * fx) / det : -1.0;
  };
  auto down = [&](double x, double r) {
    const double px = x + 0.5 - layer.x[0], py = frame.height - r - 0.5 - layer.y[0];
    return det != 0 ? (ex * py - ey * px) / det : -1.0;
  };
  auto fit = [](auto f) {
    const double c = f(0, 0);
    return Affine{f(1, 0) - c, f(0, 1) - c, c};
  };
  const double size = frame.textureSize;
  auto texelX = [&](double x, double r) {
    return ((layer.s0 + (layer.s1 - layer.s0) * across(x, r)) * size - 0.5) * 256;
  };
  auto texelY = [&](double x, double r) {
    return ((layer.t1 + (layer.t0 - layer.t1) * down(x, r)) * size - 0.5) * 256;
  };
  // GL turns the colour's alpha into a byte before it modulates the texture.
  const float alpha = std::clamp(layer.alpha, 0.0f, 1.0f);
  LayerMap map;
  map.across = fit(across);
  map.down = fit(down);
  map.texelX = fit(texelX);
  map.texelY = fit(texelY);
  map.alpha8 = int32_t(std::lrint(alpha * 255.0f));
  map.upright = map.texelY.ax == 0 && map.texelX.ar == 0;
  if (map.upright) {
    // The same single-float sums as the per-pixel loops, so every path takes the same taps.
    const float first = float(map.texelX.c), step = float(map.texelX.ax);
    const int32_t w = frame.width;
    map.columnA.resize(size_t(w));
    map.columnB.resize(size_t(w));
    map.columnWeight.resize(size_t(w));
    for (int32_t x = 0; x < w; ++x) {
      const int32_t fx = int32_t(std::floor(first + step * float(x)));
      map.columnA[size_t(x)] = std::clamp(fx >> 8, 0, w - 1);
      map.columnB[size_t(x)] = std::clamp((fx >> 8) + 1, 0, w - 1);
      map.columnWeight[size_t(x)] = fx & 255;
    }
  }
  return map;
}

constexpr double EdgeGrid = 1 << 24;

// Narrows [begin, end) to the columns x whose value a * x + k lies in [0, 1), or in (0, 1] with
// `closedAtOne`. A pixel centre exactly on an edge counts as GL's rasteriser counts it for an
// upright quad: inside on the left and bottom edges, outside on the right and top ones.
void ClipColumns(double a, double k, bool closedAtOne, int32_t* begin, int32_t* end) {
  auto inside = [&](int32_t x) {
    // The fitted coefficients carry rounding of a few ulps; an edge that falls on a pixel centre
    // must still be seen exactly there.
    const double v = std::nearbyint((a * x + k) * EdgeGrid) / EdgeGrid;
    return closedAtOne ? v > 0 && v <= 1 : v >= 0 && v < 1;
  };
  if (a != 0) {
    // Solve roughly, then settle the two edge pixels by the exact test.
    double lo = -k / a, hi = (1 - k) / a;
    if (a < 0) std::swap(lo, hi);
    lo = std::max(lo - 1, double(*begin));
    hi = std::min(hi + 1, double(*end));
    if (lo >= hi) {
      *end = *begin;
      return;
    }
    *begin = int32_t(std::floor(lo));
    *end = int32_t(std::ceil(hi));
  }
  while (*begin < *end && !inside(*begin)) ++*begin;
  while (*end > *begin && !inside(*end - 1)) --*end;
}

Run RowRun(const LayerMap& map, int32_t width, int32_t row) {
  Run run = {0, width, 0, 0, 0, 0, map.alpha8};
  ClipColumns(map.across.ax, map.across.ar * row + map.across.c, false, &run.begin, &run.end);
  ClipColumns(map.down.ax, map.down.ar * row + map.down.c, true, &run.begin, &run.end);
  run.texelX0 = float(map.texelX.ar * row + map.texelX.c);
  run.texelXStep = float(map.texelX.ax);
  run.texelY0 = float(map.texelY.ar * row + map.texelY.c);
  run.texelYStep = float(map.texelY.ax);
  return run;
}

}  // namespace

// The reference: every pixel's four taps fetched and mixed down the columns, then across.
void BlendRunPlain(const ComposeFrame& frame, const Run& run, uint32_t* row) {
  const int32_t w = frame.width, h = frame.height;
  for (int32_t x = run.begin; x < run.end; ++x) {
    const int32_t fx = int32_t(std::floor(run.texelX0 + run.texelXStep * float(x)));
    const int32_t fy = int32_t(std::floor(run.texelY0 + run.texelYStep * float(x)));
    const int32_t x0 = fx >> 8, y0 = fy >> 8;
    const uint32_t wx = uint32_t(fx & 255), wy = uint32_t(fy & 255);
    const int32_t xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
    const int32_t ya = std::clamp(y0, 0, h - 1), yb = std::clamp(y0 + 1, 0, h - 1);
    const uint32_t* top = frame.pixels + size_t(ya) * w;
    const uint32_t* bottom = frame.pixels + size_t(yb) * w;
    const uint32_t left = LerpPixel(top[xa], bottom[xa], wy);
    const uint32_t right = LerpPixel(top[xb], bottom[xb], wy);
    row[x] = BlendPixel(row[x], LerpPixel(left, right, wx), uint32_t(run.alpha8));
  }
}

namespace {
using RunLoop = void (*)(const ComposeFrame&, const Run&, uint32_t*);
using UprightLoop = void (*)(const ComposeFrame&, const LayerMap&, const Run&, uint32_t*,
                             uint32_t*);

// The plain loop serves upright layers too: their taps are the same sums.
void BlendUprightRunPlain(const ComposeFrame& frame, const LayerMap&, const Run& run, uint32_t* row,
                          uint32_t*) {
  BlendRunPlain(frame, run, row);
}

struct Loops {
  RunLoop turned;
  UprightLoop upright;
};

Loops LoopsFor(ComposeKernel kernel) {
  if (kernel == ComposeKernel::Fastest)
    kernel = ComposeHasKernel(ComposeKernel::Avx512) ? ComposeKernel::Avx512
             : ComposeHasKernel(ComposeKernel::Avx2) ? ComposeKernel::Avx2
                                                     : ComposeKernel::Plain;
  if (!ComposeHasKernel(kernel)) kernel = ComposeKernel::Plain;
  switch (kernel) {
    case ComposeKernel::Avx512:
      return {BlendRunAvx512, BlendUprightRunAvx512};
    case ComposeKernel::Avx2:
      return {BlendRunAvx2, BlendUprightRunAvx2};
    default:
      return {BlendRunPlain, BlendUprightRunPlain};
  }
}

// The most a pixel may move, in levels of 0..255, because layers that cannot show are left out:
// well inside the distance the CPU path may keep from the GL one.
constexpr double FaintLevels = 1.0;

// How many of the first layers may be left out wherever every later layer covers the pixel.
// Blended over, layer i keeps a share a_i * (1 - a_{i+1}) * ... * (1 - a_last) of the picture,
// where a is the layer's alpha times the texel's; the texels' alpha is at least `leastAlpha`,
// which bounds what the later layers let through. The first layers of a long blur keep almost
// nothing (the first six of Scene 8's thirty together under 1/255), and leaving out layers
// whose shares add up to s moves a pixel by at most s * 255 levels.
int32_t FaintLayerCount(const std::vector<LayerMap>& maps, uint32_t leastAlpha) {
  const int32_t n = int32_t(maps.size());
  std::vector<double> share(maps.size());
  double through = 1;
  for (int32_t i = n - 1; i >= 0; --i) {
    share[size_t(i)] = maps[size_t(i)].alpha8 / 255.0 * through;
    through *= 1 - Mul8(leastAlpha, uint32_t(maps[size_t(i)].alpha8)) / 255.0;
  }
  int32_t count = 0;
  for (double leftOut = 0; count < n && (leftOut += share[size_t(count)]) * 255 <= FaintLevels;)
    ++count;
  return count;
}

// A whole pass over the frame (0.5 ms at 1024 x 768 here) unless the frame is known opaque.
uint32_t LeastAlpha(const ComposeFrame& frame) {
  uint32_t least = 255;
  if (frame.opaque) return least;
  const size_t pixels = size_t(std::max(frame.width, 0)) * size_t(std::max(frame.height, 0));
  for (size_t i = 0; i < pixels; ++i) least = std::min(least, frame.pixels[i] >> 24);
  return least;
}

// Rows a thread blends every layer over before it goes on: a turned layer's taps for
// neighbouring rows share source lines, which are then still in the cache. Up to 16, and fewer
// where many threads share a frame, so that each takes about eight bands: a band of 16 rows of
// Scene 8 at 1024 x 768 takes 0.45 ms, and with three bands a thread on 15 cores some threads
// were still on their last one a quarter of a millisecond after the others had finished. Not
// below 8: narrower bands lost more to the cache than they won in balance.
int32_t BandRowsFor(int32_t height, int threads) {
  return std::clamp(height / (std::max(threads, 1) * 8), 8, 16);
}

struct Span {
  int32_t begin, end;
};

// Finished bands, and the rows of them handed over so far. Bands are taken in order, so the
// finished ones grow from the bottom of the frame upwards, a few out of step at a time.
struct Handover {
  std::vector<std::atomic<bool>> finished;  // one per band
  int32_t handed = 0;                       // bands
  int32_t stripe = 1;                       // bands handed at once, but the last ones
  int32_t leftToHelpers = 0;                // the last bands, which the handing thread leaves
  int32_t bandRows = 0;
  const ComposedRows* rowsReady = nullptr;

  Handover(int32_t bands, int32_t rows, int threads, const ComposedRows* ready)
      : finished(static_cast<size_t>(bands)), bandRows(rows), rowsReady(ready) {
    // Six stripes a frame: each hand-over costs a call into the driver.
    stripe = std::max<int32_t>(1, (bands + 5) / 6);
    // Slowed by its hand-overs, the handing thread would finish its own last band after the
    // helpers' last ones, and the top of the frame would wait for it: 0.25 of Scene 8's 2 ms
    // of composition on 15 cores.
    leftToHelpers = threads - 1;
  }
  // Hands over the finished bands above those already handed: a whole stripe, or the rest
  // once every band is finished. (Handed as each band finishes, the last bands would cost a
  // call each, and the calls would lag behind the helpers.)
  void Offer(int32_t height) {
    const int32_t bands = int32_t(finished.size());
    int32_t ready = handed;
    while (ready < bands && finished[size_t(ready)].load(std::memory_order_acquire)) ++ready;
    if (ready == handed || (ready < bands && ready - handed < stripe)) return;
    (*rowsReady)(handed * bandRows, std::min(height, ready * bandRows));
    handed = ready;
  }
  // Hands over the rest as the helpers finish it.
  void Finish(int32_t height) {
    while (handed < int32_t(finished.size())) {
      Offer(height);
      std::this_thread::yield();
    }
  }
};

// Takes bands of rows from `next` until none is left, so a thread that the system slows down
// leaves more of the frame to the others instead of holding them up at the end. The first
// `faint` layers are left out of each row where every later layer covers it. With a hand-over,
// every thread marks the bands it finishes, and the calling thread (`hands`) hands the rows on
// between its own bands and, once only the helpers' last bands are left, until the last row
// has been handed.
void ComposeBands(const ComposeFrame& frame, const std::vector<LayerMap>& maps, int32_t faint,
                  int32_t bandRows, uint32_t* out, std::atomic<int32_t>* next, Loops loops,
                  Handover* handover, bool hands) {
  const int32_t w = frame.width, n = int32_t(maps.size());
  std::vector<uint32_t> mixed(static_cast<size_t>(w));
  std::vector<Run> runs(size_t(bandRows) * maps.size());
  std::vector<Span> hidden(size_t(bandRows) * size_t(faint));
  auto blend = [&](const LayerMap& map, Run run, uint32_t* row) {
    if (run.begin >= run.end) return;
    if (map.upright)
      loops.upright(frame, map, run, row, mixed.data());
    else
      loops.turned(frame, run, row);
  };
  const int32_t bands = (frame.height + bandRows - 1) / bandRows;
  for (;;) {
    if (hands) {
      handover->Offer(frame.height);
      if (next->load(std::memory_order_relaxed) >= bands - handover->leftToHelpers) {
        handover->Finish(frame.height);
        return;
      }
    }
    const int32_t band = next->fetch_add(1);
    const int32_t r0 = band * bandRows;
    if (r0 >= frame.height) {
      if (hands) handover->Finish(frame.height);
      return;
    }
    const int32_t r1 = std::min(frame.height, r0 + bandRows);
    std::memcpy(out + size_t(r0) * w, frame.pixels + size_t(r0) * w, size_t(w) * (r1 - r0) * 4);
    for (int32_t r = r0; r < r1; ++r) {
      Run* rowRuns = runs.data() + size_t(r - r0) * maps.size();
      Span* rowHidden = hidden.data() + size_t(r - r0) * size_t(faint);
      Span covered = {0, w};  // by every layer after i
      for (int32_t i = n - 1; i >= 0; --i) {
        if (i < faint) rowHidden[i] = covered;
        rowRuns[i] = RowRun(maps[size_t(i)], w, r);
        // A transparent layer lets everything through, drawn or not.
        if (rowRuns[i].alpha8 == 0) continue;
        covered.begin = std::max(covered.begin, rowRuns[i].begin);
        covered.end = std::min(covered.end, rowRuns[i].end);
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      const LayerMap& map = maps[size_t(i)];
      for (int32_t r = r0; r < r1; ++r) {
        uint32_t* row = out + size_t(r) * w;
        const Run run = runs[size_t(r - r0) * maps.size() + size_t(i)];
        if (run.alpha8 == 0) continue;
        const Span gap = i < faint ? hidden[size_t(r - r0) * size_t(faint) + size_t(i)] : Span{};
        if (gap.begin >= gap.end) {
          blend(map, run, row);
          continue;
        }
        // The parts of the run on either side of where the layer cannot show.
        Run left = run, right = run;
        left.end = std::min(run.end, gap.begin);
        right.begin = std::max(run.begin, gap.end);
        blend(map, left, row);
        blend(map, right, row);
      }
    }
    if (handover) handover->finished[size_t(band)].store(true, std::memory_order_release);
  }
}
}  // namespace

bool ComposeHasKernel(ComposeKernel kernel) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx512 =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  switch (kernel) {
    case ComposeKernel::Avx2:
      return avx2;
    case ComposeKernel::Avx512:
      return avx512;
    default:
      return true;
  }
}

void ComposeLayers(const ComposeFrame& frame, const ComposeLayer* layers, int32_t count,
                   uint32_t* out, ComposeKernel kernel, int threads, FaintLayers faintLayers,
                   const ComposedRows* rowsReady) {
  std::vector<LayerMap> maps;
  maps.reserve(size_t(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) maps.push_back(MapLayer(layers[i], frame));
  const int32_t faint =
      faintLayers == FaintLayers::LeftOut ? FaintLayerCount(maps, LeastAlpha(frame)) : 0;
  const Loops loops = LoopsFor(kernel);
  const int32_t bandRows = BandRowsFor(frame.height, threads);
  const int32_t bands = (std::max(frame.height, 0) + bandRows - 1) / bandRows;
  threads = std::clamp(threads, 1, std::max(bands, 1));
  std::atomic<int32_t> next{0};
  std::optional<Handover> handover;
  if (rowsReady) handover.emplace(bands, bandRows, threads, rowsReady);
  Handover* marks = handover ? &*handover : nullptr;
  RunOnWorkerCrew(threads, [&](int k) {
    ComposeBands(frame, maps, faint, bandRows, out, &next, loops, marks, marks && k == 0);
  });
}
