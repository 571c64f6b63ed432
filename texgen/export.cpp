// export.cpp — one history entry as a line of source text.
//
// Numbers are formatted with std::to_chars, which never consults a locale: the text uses "."
// whatever locale the process runs in, and formatting changes no process-wide state.
#include "texgen/export.h"

#include <charconv>
#include <cmath>

#include "texgen/dispatch.h"
#include "texgen/layers.h"

namespace {

constexpr int32_t MandelBrotCode = 7;
// The escape limit of |z|^2 that the dispatcher hands to mandelBrot.
constexpr float MandelBrotLimit = 16.0f;

void appendChars(std::string& out, const char* first, const char* last) { out.append(first, last); }

void appendIntArgument(std::string& out, float v) {
  // The exact truncation of the field: every finite single is an integer below 2^128, and
  // a double holds it exactly. -0.5 truncates to 0, printed without a sign.
  double t = std::trunc(static_cast<double>(v));
  if (t == 0.0) t = 0.0;
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed, 0);
  appendChars(out, buf, r.ptr);
}

void appendFloatArgument(std::string& out, float v) {
  // The general format with 15 significant digits, as printf's "%.15g": enough to give back
  // the exact single when the text is read again.
  char buf[64];
  const std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 15);
  appendChars(out, buf, r.ptr);
}

}  // namespace

std::string operationText(int code, const OpParams& params) {
  const TexOperation* op = findOperation(code);
  if (op == nullptr) return " ";
  std::string out = op->name;
  out += '(';
  if (code == MandelBrotCode) {
    // The arguments the operation really receives: the corner x and y with the width and
    // height between the corners (taken in single precision), and the escape limit.
    const float* p = params.p;
    const float width = static_cast<float>(static_cast<long double>(p[3]) - p[1]);
    const float height = static_cast<float>(static_cast<long double>(p[4]) - p[2]);
    appendIntArgument(out, p[0]);
    for (float v : {p[1], width, p[2], height, MandelBrotLimit}) {
      out += ',';
      appendFloatArgument(out, v);
    }
    out += ");";
    return out;
  }
  for (int i = 0; i < op->argCount; ++i) {
    if (i > 0) out += ',';
    const float v = params.p[i];
    switch (op->args[i].kind) {
      case TexArgKind::Layer:
      case TexArgKind::Int: appendIntArgument(out, v); break;
      case TexArgKind::Float: appendFloatArgument(out, v); break;
      case TexArgKind::Flag: out += paramFlag(v) ? "true" : "false"; break;
    }
  }
  out += ");";
  return out;
}
