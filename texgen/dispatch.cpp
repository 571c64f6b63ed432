// dispatch.cpp — the operation table, the field conversions, the field check and the
// dispatcher.
#include "texgen/dispatch.h"

#include <cmath>
#include <cstdio>

#include "texgen/colour_ops.h"
#include "texgen/distortions.h"
#include "texgen/filters.h"
#include "texgen/generators.h"

namespace {

// Turns an operation code and a record of float fields into a call of one texture operation. A
// compile-time table pairs each code with its field descriptions and a small function that
// converts the fields and makes the call. runOperation looks the row up, has checkOperation test
// the fields against their descriptions, and only then lets the row's function read them. The
// conversions do no range checks of their own, so the limits in the table and the check before the
// call belong together. After start-up the only state is a lookup array from code to row, filled
// on the first lookup.
constexpr double int32Low = -2147483648.0;
constexpr double int32High = 2147483647.0;
constexpr double floatHigh = 3.4028234663852886e38;  // largest finite single
// Scales of displacements and the fractal's corners stay within 2^24, so every sampled
// coordinate is far inside the 64-bit truncation and the fraction keeps its precision.
constexpr double coordinateHigh = 16777216.0;
// Plasma cells are at most as large as the largest layer; the interpolation pass costs
// step^2 blends, so a larger step only burns time.
constexpr double stepHigh = 4096.0;
// Radius up to 2048 keeps 255 * (r + 1)^2 inside 32 bits.
constexpr double radiusHigh = 2048.0;
// Borders within ±32768 keep the disc's squared radius inside 32 bits.
constexpr double borderHigh = 32768.0;
// Integer offsets that are added to a coordinate or a channel stay within ±2^30.
constexpr double offsetHigh = 1073741824.0;
// Each unit of share is 1.5 * W * H rounds of random draws; 16 covers every pixel many
// times over while keeping the loop short.
constexpr double shareHigh = 16.0;
// The twirl divides by its radius scale; below this magnitude the angle overflows.
constexpr double twirlScaleLow = 1.0 / 16777216.0;

// The upper bound stops at the last ordinary layer, so a record cannot name the scratch buffer as
// its output.
constexpr TexArgSpec destination(const char* name) {
  return TexArgSpec{TexArgKind::Layer, name, 0, TexLayerCount - 1, 0};
}
// Same range as destination. The separate name shows in each row which layers are read and which
// are written.
constexpr TexArgSpec source(const char* name) {
  return TexArgSpec{TexArgKind::Layer, name, 0, TexLayerCount - 1, 0};
}
// A source that the operation first copies into the scratch buffer: naming the scratch
// buffer itself (5) works on what the previous operation left there.
constexpr TexArgSpec scratchSource(const char* name) {
  // The one layer helper whose upper bound is TexScratchLayer. Use it only for operations that can
  // start from the scratch contents, otherwise use source.
  return TexArgSpec{TexArgKind::Layer, name, 0, TexScratchLayer, 0};
}
// The bounds are doubles, which hold every 32-bit integer exactly. The defaults span the whole
// type, and checkField treats a bound that wide as open when it words its message.
constexpr TexArgSpec integer(const char* name, double lo = int32Low, double hi = int32High) {
  return TexArgSpec{TexArgKind::Int, name, lo, hi, 0};
}
// With the default limits every finite single passes. A minMagnitude of 0 switches the
// distance-from-zero test off.
constexpr TexArgSpec real(const char* name, double lo = -floatHigh, double hi = floatHigh,
                          double minMagnitude = 0) {
  return TexArgSpec{TexArgKind::Float, name, lo, hi, minMagnitude};
}
constexpr TexArgSpec coordinate(const char* name) {
  return real(name, -coordinateHigh, coordinateHigh);
}
// The zero bounds are placeholders: checkField accepts a flag before it compares any range.
constexpr TexArgSpec flag(const char* name) { return TexArgSpec{TexArgKind::Flag, name, 0, 0, 0}; }

// k is the field's position in the row's list, counted from 0. The value passes through a single,
// so integers beyond 2^24 keep only 24 significant bits: 16777217 arrives as 16777216.
int32_t I(const OpParams& p, int k) { return paramInt(p.p[k]); }
float F(const OpParams& p, int k) { return p.p[k]; }
bool B(const OpParams& p, int k) { return paramFlag(p.p[k]); }

// Weighted combinations of two layers all read the same five fields.
#define TEX_COMBINE(code, name)                                                              \
  {                                                                                          \
    code, #name, 5,                                                                          \
        {source("src A"), source("src B"), destination("dst"), real("weight A"),             \
         real("weight B")},                                                                  \
        [](const OpParams& p) { name(I(p, 0), I(p, 1), I(p, 2), F(p, 3), F(p, 4)); }         \
  }
// Operations of a source and a destination only.
#define TEX_PAIR(code, name, src)                                                      \
  {                                                                                    \
    code, #name, 2, {src("src"), destination("dst")},                                  \
        [](const OpParams& p) { name(I(p, 0), I(p, 1)); }                              \
  }
// Colour operations with three float factors or offsets.
#define TEX_COLOUR3(code, name, a, b, c)                                                   \
  {                                                                                        \
    code, #name, 5, {source("src"), destination("dst"), real(a), real(b), real(c)},        \
        [](const OpParams& p) { name(I(p, 0), I(p, 1), F(p, 2), F(p, 3), F(p, 4)); }       \
  }

}  // namespace

// A constexpr object at namespace scope has internal linkage by default. This earlier extern
// declaration keeps the table visible to other translation units.
extern const TexOperation texOperations[TexOperationCount];
// The position of a description in a row is the index its function passes to I, F or B, so
// reordering one means reordering the other. The field count must cover every field the function
// reads, because checkOperation looks at that many and no more. Codes may have gaps (8 is followed
// by 10), but they have to rise.
constexpr TexOperation texOperations[TexOperationCount] = {
    {0, "subPlasma", 5,
     {destination("layer"), integer("step", 1, stepHigh), integer("seed"), integer("amplitude"),
      flag("colour")},
     [](const OpParams& p) { subPlasma(I(p, 0), I(p, 1), I(p, 2), I(p, 3), B(p, 4)); }},
    {1, "sinePlasma", 4,
     {destination("layer"), real("x frequency"), real("y frequency"), real("amplitude")},
     [](const OpParams& p) { sinePlasma(I(p, 0), F(p, 1), F(p, 2), F(p, 3)); }},
    {2, "perlinNoise", 7,
     {destination("layer"), integer("step", 1, stepHigh), integer("seed"), integer("amplitude"),
      integer("persistence"), integer("octaves"), flag("colour")},
     [](const OpParams& p) {
       perlinNoise(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4), I(p, 5), B(p, 6));
     }},
    {3, "particle", 2, {destination("layer"), real("falloff")},
     [](const OpParams& p) { particle(I(p, 0), F(p, 1)); }},
    {4, "colorLayer", 4,
     {destination("layer"), integer("red"), integer("green"), integer("blue")},
     [](const OpParams& p) { colorLayer(I(p, 0), I(p, 1), I(p, 2), I(p, 3)); }},
    {5, "checkerBoardLayer", 9,
     {destination("layer"), integer("cell width", 1), integer("cell height", 1), integer("red 1"),
      integer("green 1"), integer("blue 1"), integer("red 2"), integer("green 2"),
      integer("blue 2")},
     [](const OpParams& p) {
       checkerBoardLayer(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4), I(p, 5), I(p, 6), I(p, 7),
                         I(p, 8));
     }},
    {6, "blobsLayer", 4,
     {destination("layer"), integer("seed"), integer("count", 0, 16), flag("colour")},
     [](const OpParams& p) { blobsLayer(I(p, 0), I(p, 1), I(p, 2), B(p, 3)); }},
    // The record holds the corners; the operation takes a corner, the extent and the escape
    // limit, the extents rounded to single.
    {7, "mandelBrot", 5,
     {destination("layer"), coordinate("x min"), coordinate("y min"), coordinate("x max"),
      coordinate("y max")},
     [](const OpParams& p) {
       // Each corner is checked on its own, so a maximum below its minimum passes and gives a
       // negative extent. With corners within 2^24 the extent stays within 2^25. Corners -2 and
       // 0.5 give a width of 2.5.
       const float width = static_cast<float>(static_cast<long double>(p.p[3]) - p.p[1]);
       const float height = static_cast<float>(static_cast<long double>(p.p[4]) - p.p[2]);
       // The call pairs each minimum with its extent, while the record stores both minima first.
       // That is why field 2 comes after the width.
       mandelBrot(I(p, 0), p.p[1], width, p.p[2], height, 16.0f);
     }},
    {8, "cellMachine", 3, {destination("layer"), integer("seed"), integer("rule")},
     [](const OpParams& p) { cellMachine(I(p, 0), I(p, 1), I(p, 2)); }},
    TEX_COMBINE(10, addLayers),
    TEX_COMBINE(11, mulLayers),
    {12, "randCombineLayers", 5,
     {source("src A"), source("src B"), destination("dst"), real("share A", -floatHigh, shareHigh),
      real("share B", -floatHigh, shareHigh)},
     [](const OpParams& p) { randCombineLayers(I(p, 0), I(p, 1), I(p, 2), F(p, 3), F(p, 4)); }},
    TEX_COMBINE(13, minCombineLayers),
    TEX_COMBINE(14, maxCombineLayers),
    TEX_COMBINE(15, xorLayers),
    TEX_COMBINE(16, orLayers),
    TEX_COMBINE(17, andLayers),
    TEX_COLOUR3(20, scaleLayerRGB, "red factor", "green factor", "blue factor"),
    TEX_COLOUR3(21, scaleLayerHSV, "hue factor", "saturation factor", "value factor"),
    {22, "adjustLayerRGB", 5,
     {source("src"), destination("dst"), integer("red offset", -offsetHigh, offsetHigh),
      integer("green offset", -offsetHigh, offsetHigh),
      integer("blue offset", -offsetHigh, offsetHigh)},
     [](const OpParams& p) { adjustLayerRGB(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4)); }},
    TEX_COLOUR3(23, adjustLayerHSV, "hue offset", "saturation offset", "value offset"),
    TEX_COLOUR3(24, sineLayerRGB, "red frequency", "green frequency", "blue frequency"),
    TEX_PAIR(25, equalizeRGB, source),
    TEX_PAIR(26, stretchRGB, source),
    TEX_PAIR(30, invertLayer, source),
    TEX_PAIR(31, embossLayer, scratchSource),
    {32, "woodLayer", 3, {source("src"), destination("dst"), integer("rotation")},
     [](const OpParams& p) { woodLayer(I(p, 0), I(p, 1), I(p, 2)); }},
    TEX_PAIR(33, blurLayer, scratchSource),
    TEX_PAIR(34, sharpenLayer, scratchSource),
    TEX_PAIR(35, edgeHLayer, scratchSource),
    TEX_PAIR(36, edgeVLayer, scratchSource),
    {37, "motionBlur", 3,
     {scratchSource("src"), destination("dst"), integer("radius", 0, radiusHigh)},
     [](const OpParams& p) { motionBlur(I(p, 0), I(p, 1), I(p, 2)); }},
    {38, "makeTilable", 3,
     {scratchSource("src"), destination("dst"), integer("border", -borderHigh, borderHigh)},
     [](const OpParams& p) { makeTilable(I(p, 0), I(p, 1), I(p, 2)); }},
    TEX_PAIR(39, medianLayer, scratchSource),
    {40, "sineDistort", 6,
     {scratchSource("src"), destination("dst"), real("y frequency"), coordinate("x amplitude"),
      real("x frequency"), coordinate("y amplitude")},
     [](const OpParams& p) { sineDistort(I(p, 0), I(p, 1), F(p, 2), F(p, 3), F(p, 4), F(p, 5)); }},
    {41, "twirlLayer", 4,
     {scratchSource("src"), destination("dst"), coordinate("strength"),
      real("radius scale", -floatHigh, floatHigh, twirlScaleLow)},
     [](const OpParams& p) { twirlLayer(I(p, 0), I(p, 1), F(p, 2), F(p, 3)); }},
    {42, "mapDistort", 5,
     {source("src"), source("map"), destination("dst"), coordinate("x scale"),
      coordinate("y scale")},
     [](const OpParams& p) { mapDistort(I(p, 0), I(p, 1), I(p, 2), F(p, 3), F(p, 4)); }},
    TEX_PAIR(43, tileLayer, source),
    {44, "noiseDistort", 4,
     {source("src"), destination("dst"), integer("seed"), integer("bits", 0, 16)},
     [](const OpParams& p) { noiseDistort(I(p, 0), I(p, 1), I(p, 2), I(p, 3)); }},
    {45, "moveDistort", 4,
     {source("src"), destination("dst"), integer("x offset", -offsetHigh, offsetHigh),
      integer("y offset", -offsetHigh, offsetHigh)},
     [](const OpParams& p) { moveDistort(I(p, 0), I(p, 1), I(p, 2), I(p, 3)); }},
    {46, "kaleidLayer", 3, {source("src"), destination("dst"), integer("quadrant", 1, 4)},
     [](const OpParams& p) { kaleidLayer(I(p, 0), I(p, 1), I(p, 2)); }},
    {47, "tunnelDistort", 3, {scratchSource("src"), destination("dst"), coordinate("depth")},
     [](const OpParams& p) { tunnelDistort(I(p, 0), I(p, 1), F(p, 2)); }},
    TEX_PAIR(48, sculptureLayer, scratchSource),
    TEX_PAIR(49, logPolLayer, source),
    TEX_PAIR(50, erodeLayer, scratchSource),
    TEX_PAIR(51, dilateLayer, scratchSource),
};

#undef TEX_COMBINE
#undef TEX_PAIR
#undef TEX_COLOUR3

namespace {

// Sizes the lookup array in findOperation and must be raised along with any operation added above
// it. The table check below fails the build if a code exceeds it.
constexpr int32_t highestCode = 51;

// Every row filled, codes rising, every row's fields named: a row left out or a field
// forgotten fails the build instead of a replay.
constexpr bool tableIsWellFormed() {
  // Missing rows at the end of the table are still elements of the array, just without
  // initialisers, so the loop runs to TexOperationCount and finds them by their empty name.
  for (int i = 0; i < TexOperationCount; ++i) {
    const TexOperation& op = texOperations[i];
    if (op.name == nullptr || op.argCount < 1 || op.argCount > TexMaxArgs)
      return false;
    // Strictly rising codes also rule out duplicates, which would otherwise overwrite each other's
    // slot in findOperation.
    if (i > 0 && op.code <= texOperations[i - 1].code) return false;
    // findOperation uses the code as an array index without a further test, so this bound is what
    // keeps that write inside the array.
    if (op.code < 0 || op.code > highestCode) return false;
    // Catches a count larger than the list: a count of 5 with four descriptions leaves the fifth
    // name null. A count that is too small is not noticed here, so compare it with the row's
    // function by hand.
    for (int k = 0; k < op.argCount; ++k)
      if (op.args[k].name == nullptr) return false;
  }
  return true;
}
static_assert(tableIsWellFormed(), "the operation table must list every operation in order");

// Nine significant digits tell any two singles apart. Large limits switch to exponent form: 4096
// prints as 4096, but 1073741824 prints as 1.07374182e+09.
std::string formatNumber(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Writes to problem only when it returns false, and needs a valid pointer; checkOperation supplies
// a local string if its caller gave none.
bool checkField(const TexArgSpec& arg, float v, std::string* problem) {
  const std::string name = arg.name;
  if (arg.kind == TexArgKind::Flag) return true;
  // Has to come before the range tests: NaN makes both the below and the above comparison false
  // and would pass them.
  if (!std::isfinite(v)) {
    *problem = name + " " + formatNumber(v) + " is not a finite number";
    return false;
  }
  double value = v;
  if (arg.kind == TexArgKind::Layer || arg.kind == TexArgKind::Int) {
    // Drops the fraction first, so the limits apply to the integer the operation will receive. A
    // quadrant of 4.9 counts as 4 and passes, and a layer of -0.9 counts as 0.
    value = std::trunc(value);
    // Once this holds, paramInt returns the truncated value unchanged instead of wrapping it. The
    // single 2147483648 is rejected here; the next one below it, 2147483520, passes.
    if (value < int32Low || value > int32High) {
      *problem = name + " " + formatNumber(v) + " does not fit in 32 bits";
      return false;
    }
  }
  // Both ends are inclusive: a step of 4096 is accepted and 4097 is not.
  if (value < arg.lo || value > arg.hi) {
    // A side that is only the type's own limit is left out of the message.
    const bool openBelow = arg.lo <= int32Low || arg.lo <= -floatHigh;
    // One comparison serves both kinds of field, since floatHigh is far above int32High.
    const bool openAbove = arg.hi >= int32High;
    // The three wordings are, for example, "share A 20 above 16", "cell width 0 below 1" and
    // "quadrant 5 outside 1..4". A field open on both sides does not get here, because the earlier
    // tests already hold it within its type.
    std::string range;
    if (openBelow)
      range = "above " + formatNumber(arg.hi);
    else if (openAbove)
      range = "below " + formatNumber(arg.lo);
    else
      range = "outside " + formatNumber(arg.lo) + ".." + formatNumber(arg.hi);
    *problem = name + " " + formatNumber(value) + " " + range;
    return false;
  }
  // Tests the distance from zero on both sides, which a single lo..hi range cannot express. For
  // the twirl's radius scale 0 and 1e-8 fail, while 2^-24 itself passes with either sign.
  if (arg.minMagnitude > 0 && std::fabs(value) < arg.minMagnitude) {
    *problem = name + " " + formatNumber(value) + " is too close to 0 (must be at least " +
               formatNumber(arg.minMagnitude) + " from it)";
    return false;
  }
  return true;
}

}  // namespace

// Returns null for codes outside the table's span and for the gaps inside it, such as 9 or 27. The
// pointer refers to the static table, so callers neither free it nor need to copy the row.
const TexOperation* findOperation(int32_t code) {
  // Runs once, on the first call; the language makes that initialisation safe when several threads
  // arrive together. The array is static inside the lambda, so the returned pointer stays valid.
  static const TexOperation* const* byCode = [] {
    static const TexOperation* rows[highestCode + 1] = {};
    for (const TexOperation& op : texOperations) rows[op.code] = &op;
    return rows;
  }();
  if (code < 0 || code > highestCode) return nullptr;
  return byCode[code];
}

// Truncates towards zero in 64 bits and keeps the low 32, so -1.7 gives -1 and 4294967808 (2^32 +
// 512) gives 512. The unsigned steps make the narrowing a defined wrap. Fields that passed
// checkField never reach the wrapping case.
int32_t paramInt(float v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(truncateToInt(v))));
}

// An unknown code counts as valid, in step with runOperation, which does nothing for it. The check
// stops at the first bad field, so problem describes that one alone and is left untouched on
// success.
bool checkOperation(int32_t code, const OpParams& params, std::string* problem) {
  const TexOperation* op = findOperation(code);
  if (op == nullptr) return true;
  std::string ignored;
  if (problem == nullptr) problem = &ignored;
  for (int k = 0; k < op->argCount; ++k)
    if (!checkField(op->args[k], params.p[k], problem)) return false;
  return true;
}

// A record that fails the check is skipped silently and the layers stay as they were. A caller
// that wants the reason has to call checkOperation itself with a string.
void runOperation(int32_t code, const OpParams& params) {
  const TexOperation* op = findOperation(code);
  // The null test comes first because checkOperation returns true for an unknown code and would
  // let the call below use a null row.
  if (op == nullptr || !checkOperation(code, params, nullptr)) return;
  op->run(params);
}
