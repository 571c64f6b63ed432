// dispatch.h — the one table of generator operations and the dispatcher that runs them.
//
// Every operation is one row: its code, its name (the name the text export prints), the
// meaning, kind and accepted range of each field it reads from OpParams, and the call that
// converts the fields and runs it. The dispatcher, the .tex check and the export all read
// this table, so an operation is described in exactly one place.
#pragma once
#include <cstdint>
#include <string>

#include "texgen/layers.h"

// How an OpParams field is read. Layer and Int truncate toward zero; Flag is true only for
// exactly 1.0; Float is the value itself.
enum class TexArgKind : uint8_t { Layer, Int, Float, Flag };

// One field of an operation. lo … hi is the accepted range (after truncation for Layer and
// Int, of the value itself for Float); minMagnitude > 0 additionally refuses floats closer
// to 0 than that (a divisor). The ranges keep every pixel loop short and every coordinate
// far from 32-bit overflow.
struct TexArgSpec {
  TexArgKind kind;
  const char* name;
  double lo;
  double hi;
  double minMagnitude;
};

constexpr int TexMaxArgs = 9;

struct TexOperation {
  int32_t code;
  const char* name;
  int argCount;  // fields p0 … p(argCount - 1) are read
  TexArgSpec args[TexMaxArgs];
  void (*run)(const OpParams& params);
};

constexpr int TexOperationCount = 46;
extern const TexOperation texOperations[TexOperationCount];

// The row of a code, or nullptr for the codes that do nothing (9, 18, 19, 27 … 29, < 0, > 51).
const TexOperation* findOperation(int32_t code);

// Field conversions. paramInt truncates toward zero and keeps the low 32 bits, as the
// machine's 64-bit truncation did; a value beyond 64 bits (or NaN) gives 0.
int32_t paramInt(float v);
inline bool paramFlag(float v) { return v == 1.0f; }

// Checks every field the operation reads against the table. Returns true when the entry may
// run; otherwise false with *problem set to e.g. "step 0 outside 1..4096". Unknown codes pass.
bool checkOperation(int32_t code, const OpParams& params, std::string* problem);

// Converts the fields and runs the operation. Unknown codes, and entries that
// checkOperation refuses, do nothing: no field value can make an operation write outside
// the layers. Nothing is recorded in a history.
void runOperation(int32_t code, const OpParams& params);
