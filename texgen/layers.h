// layers.h — the generator's state: five RGB layers, the scratch buffer, the random
// generator and the per-layer operation histories, plus the sampling and arithmetic helpers
// that many operations share.
//
// One generator per process. Written by initLayers/freeLayers and by the operations that
// runOperation calls; nothing outside texgen/ writes it.
//
// Pixels are 3 bytes, red, green, blue; pixel (x, y) starts at byte 3 * (y * layerWidth + x).
// Sizes are powers of two, so x & widthMask is the wrapped column (also for negative x).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Ten floats p0 … p9, little-endian binary32: the same 40 bytes as in a .tex file.
struct OpParams {
  float p[10];
};

constexpr int TexMaxOperations = 100;
constexpr int TexLayerCount = 5;    // layers 0 … 4 carry histories
constexpr int TexScratchLayer = 5;  // index of the scratch buffer

// One layer's operation list; entries at and beyond count are kept but never run.
struct LayerHistory {
  int32_t count;
  int32_t codes[TexMaxOperations];
  OpParams params[TexMaxOperations];
};
// Pixels depend on 80-bit intermediate arithmetic: long double must be the x87 format.
static_assert(std::numeric_limits<long double>::digits == 64, "long double must be 80-bit extended");
static_assert(sizeof(OpParams) == 40, "OpParams is the 40-byte record of the file");
static_assert(sizeof(LayerHistory) == 4404, "LayerHistory is the 4404-byte block of the file");

extern int32_t layerWidth;
extern int32_t layerHeight;
extern int32_t widthMask;
extern int32_t heightMask;
extern std::vector<uint8_t> layers[6];  // 0 … 4 layers, 5 scratch
extern uint32_t randSeed;               // 0 at program start; survives freeLayers
extern LayerHistory histories[TexLayerCount];

// The operations' pi: the single nearest to pi (3.1415927410125732).
constexpr float TexPi = 3.14159265358979323846f;

// One RGB pixel as the helpers hand it around.
struct Rgb {
  uint8_t r, g, b;
};

// Allocates the six buffers, clears layers 0 … 4 (not the scratch) and their counts.
void initLayers(int32_t width, int32_t height);
void freeLayers();

// randSeed := randSeed * 22695477 (mod 2^32); returns its top 16 bits.
uint32_t nextRandom();

// Cosine-weighted blend of the four pixels around (x, y), wrapping at the edges.
Rgb sampleLayer(int layer, float x, float y);
Rgb cosineBlend(Rgb p00, Rgb p10, Rgb p01, Rgb p11, float fx, float fy);

// Extended-precision sine and cosine as the x87 fsin and fcos instructions give them, which
// is how the generator has always computed them. Beyond their ±2^63 range (where the
// instructions refuse) the library's routines answer.
long double fpuSinInRange(long double x);
long double fpuCosInRange(long double x);
long double librarySin(long double x);
long double libraryCos(long double x);
inline long double fpuSin(long double x) {
  return (x > -9223372036854775808.0L && x < 9223372036854775808.0L) ? fpuSinInRange(x)
                                                                       : librarySin(x);
}
inline long double fpuCos(long double x) {
  return (x > -9223372036854775808.0L && x < 9223372036854775808.0L) ? fpuCosInRange(x)
                                                                       : libraryCos(x);
}

// The four single-precision weights cosineBlend gives the pixels around a point, and the
// blend with them; split so that loops over a fixed grid of fractions compute each once.
struct BlendWeights {
  float w00, w10, w01, w11;
};
BlendWeights cosineWeights(float fx, float fy);
// The parts of cosineWeights: one axis's weight single((1 - cos(f * pi)) * 0.5), and the four
// products of two such weights.
float cosineWeight(float f);
// cosineWeight in two steps, so that loops can compute the first for many fractions at once
// (plain double arithmetic, which vectorises and gives the same bits at every width): an
// approximation of the weight for f in 0 ... 1 (any value elsewhere), and the single weight
// from it, exactly cosineWeight's.
inline double cosineWeightApprox(float f);
float cosineWeightFromApprox(float f, double approx);
BlendWeights combineWeights(float wx, float wy);
Rgb blendPixels(Rgb p00, Rgb p10, Rgb p01, Rgb p11, const BlendWeights& w);
// The weights as blendPixels uses them: each times 2^53 as an integer when all four are that
// exact (nearly always), so the blend is integer arithmetic; otherwise exact is false and
// the blend runs in extended precision. For loops that reuse one set of weights many times.
struct FixedWeights {
  uint64_t k00, k10, k01, k11;
  bool exact;
  BlendWeights w;
};
FixedWeights fixedWeights(const BlendWeights& w);
// The blend computed literally in extended precision; blendPixels gives the same pixels.
Rgb blendPixelsExtended(Rgb p00, Rgb p10, Rgb p01, Rgb p11, const BlendWeights& w);

inline Rgb blendFixed(Rgb p00, Rgb p10, Rgb p01, Rgb p11, const FixedWeights& f) {
  if (!f.exact) return blendPixelsExtended(p00, p10, p01, p11, f.w);
  auto blend = [&f](uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return static_cast<uint8_t>((a * f.k00 + b * f.k10 + c * f.k01 + d * f.k11) >> 53);
  };
  return Rgb{blend(p00.r, p10.r, p01.r, p11.r), blend(p00.g, p10.g, p01.g, p11.g),
             blend(p00.b, p10.b, p01.b, p11.b)};
}

// (1 - cos x) / 2 for |x| <= pi / 2 by its power series in x^2, terms up to x^22 (the next
// is below 2^-56 of the result); the terms alternate and shrink by at least a factor 5, so
// the evaluation keeps a few double ulps. f * pi (two singles) is exact in double; beyond
// pi / 2 the weight is 1 minus the half versine of pi - f * pi, with pi in two parts so the
// difference keeps its precision.
inline double cosineWeightApprox(float f) {
  constexpr double PiHigh = 3.141592653589793;
  constexpr double PiLow = 1.2246467991473532e-16;
  constexpr double HalfPi = 1.5707963267948966;
  const double a = static_cast<double>(f) * static_cast<double>(TexPi);
  const bool lower = a <= HalfPi;
  const double x = lower ? a : (PiHigh - a) + PiLow;
  const double u = x * x;
  double p = 4.448395696225287e-22;
  p = p * u - 2.0551588116560824e-19;
  p = p * u + 7.809603484293113e-17;
  p = p * u - 2.3897386661936926e-14;
  p = p * u + 5.735372798864862e-12;
  p = p * u - 1.043837849393405e-09;
  p = p * u + 1.3778659611992944e-07;
  p = p * u - 1.240079365079365e-05;
  p = p * u + 0.0006944444444444445;
  p = p * u - 0.020833333333333332;
  p = p * u + 0.25;
  const double h = p * u;
  return lower ? h : 1.0 - h;
}

// Truncation toward zero of an extended value, as the machine's 64-bit conversion does it:
// values outside the 64-bit range and NaN give the "integer indefinite" 0x8000000000000000,
// whose low 32 and low 8 bits are 0. Never undefined behaviour.
//
// The compiler's own conversion switches the x87 rounding mode twice per call, which made it
// half the cost of a cosine blend. Inside ±2^61 this rounds by adding 1.5 * 2^63 (the sum's
// last place is 1, so the significand holds the rounded integer), reads the integer from
// the significand and steps it toward zero when rounding went away from zero.
int64_t truncateToIntSlow(long double v);
inline int64_t truncateToInt(long double v) {
  constexpr long double shift = 13835058055282163712.0L;  // 1.5 * 2^63
  constexpr long double fastRange = 2305843009213693952.0L;  // 2^61
  if (!(v > -fastRange && v < fastRange)) return truncateToIntSlow(v);
  const long double shifted = v + shift;
  uint64_t significand;
  std::memcpy(&significand, &shifted, sizeof significand);
  int64_t n = static_cast<int64_t>(significand - 0xC000000000000000ull);
  const long double rounded = shifted - shift;
  if (v >= 0 ? rounded > v : rounded < v) n += v >= 0 ? -1 : 1;
  return n;
}

// The bit-pattern square root: exact on powers of four, linear in between.
float fastSqrt(float v);
// Newton's integer square root; one too large for some n (8 → 3, 48 → 7), which the
// operations depend on. intSqrtNewton runs the iteration; intSqrt gives the same answers
// without its divisions.
uint32_t intSqrtNewton(uint32_t n);
uint32_t intSqrt(uint32_t n);

// History editing. addOperation with index < 0 appends (a generator restarts the list) and
// runs the entry when execute is set; index >= 0 overwrites that entry without running it.
void addOperation(int layer, bool execute, int32_t code, const OpParams& params, int32_t index);
void setOperation(int layer, int32_t index, int32_t code, const OpParams& params);
void undoOperation(int layer, bool replay);

// Helpers for the operations.
inline uint8_t* pixelAt(int layer, int32_t x, int32_t y) {
  return layers[layer].data() + 3 * (static_cast<std::size_t>(y & heightMask) * layerWidth +
                                     (x & widthMask));
}
inline Rgb readPixel(int layer, int32_t x, int32_t y) {
  const uint8_t* p = pixelAt(layer, x, y);
  return Rgb{p[0], p[1], p[2]};
}
inline void writePixel(int layer, int32_t x, int32_t y, Rgb c) {
  uint8_t* p = pixelAt(layer, x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}
// Bytes of one layer: layerWidth * layerHeight * 3.
inline std::size_t layerBytes() { return static_cast<std::size_t>(layerWidth) * layerHeight * 3; }
// Copies a whole buffer; src == dst is a no-op.
void copyLayer(int src, int dst);
// Fills a whole buffer with one byte value.
void fillLayer(int layer, uint8_t value);
