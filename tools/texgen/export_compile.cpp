// export_compile.cpp — `texgen export` and `texgen compile`: a .tex file's operation lists as
// text, and that text back into a .tex file.
//
// The text is what operationText prints, one entry per line, each layer's list introduced
// by a "layer N" line. compile reads exactly that back, so export followed by compile gives
// the same codes and the same values in every field an entry reads. A value that the file
// format cannot hold exactly (an integer beyond the 24 bits of a single, a mandelBrot width
// no pair of corners gives) is refused rather than silently changed.
#include "tools/texgen/export_compile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/io_error.h"
#include "texgen/dispatch.h"
#include "texgen/export.h"
#include "texgen/layers.h"
#include "texgen/tex_file.h"

namespace {

constexpr int32_t MandelBrotCode = 7;
constexpr float MandelBrotLimit = 16.0f;
// The code stored for a line that names no operation (export prints a single space for an
// entry whose code does nothing): the first code that does nothing.
constexpr int32_t NoOperationCode = 9;

std::string trim(const std::string& s) {
  const char* ws = " \t";
  const size_t first = s.find_first_not_of(ws);
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(ws);
  return s.substr(first, last - first + 1);
}

// The row of an operation name, or nullptr.
const TexOperation* findOperationByName(const std::string& name) {
  for (const TexOperation& op : texOperations)
    if (name == op.name) return &op;
  return nullptr;
}

// An integral single as decimal digits.
std::string wholeText(float f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(f));
  return buf;
}

// A whole token as an integer stored in a single. Returns the problem, or "".
std::string parseInt(const std::string& token, float& out) {
  long long v = 0;
  const char* first = token.data();
  const char* last = first + token.size();
  const std::from_chars_result r = std::from_chars(first, last, v);
  if (token.empty() || r.ec == std::errc::invalid_argument || r.ptr != last)
    return "\"" + token + "\" is not an integer";
  if (r.ec != std::errc()) return token + " is out of range";
  const float f = static_cast<float>(v);
  if (static_cast<long double>(f) != static_cast<long double>(v))
    // The nearest single may be 2^63, one past what a long long holds: print it as a whole
    // number straight from the double, which holds every integral single exactly.
    return token + " cannot be stored exactly (the nearest stored value is " + wholeText(f) + ")";
  out = f;
  return "";
}

// A whole token as a finite single, rounded once from its decimal value.
std::string parseFloat(const std::string& token, float& out) {
  float v = 0.0f;
  const char* first = token.data();
  const char* last = first + token.size();
  const std::from_chars_result r = std::from_chars(first, last, v, std::chars_format::general);
  if (token.empty() || r.ec == std::errc::invalid_argument || r.ptr != last)
    return "\"" + token + "\" is not a number";
  if (r.ec != std::errc()) return token + " is outside the range of a single";
  if (!std::isfinite(v)) return token + " is not a finite number";
  out = v;
  return "";
}

std::string parseFlag(const std::string& token, float& out) {
  if (token == "true") {
    out = 1.0f;
    return "";
  }
  if (token == "false") {
    out = 0.0f;
    return "";
  }
  return "\"" + token + "\" is neither true nor false";
}

// Length of the shortest text that reads back as v.
size_t shortestLength(float v) {
  char buf[64];
  return static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

// The stored corner c with single(c - origin) == extent: the file keeps mandelBrot's corners,
// the text its origin and extent. single(origin + extent) nearly always works, and so may a
// neighbour or two; of those the one with the shortest decimal form wins, which is the
// corner an author typed (0.7 rather than 0.70000005). The choice depends only on origin and
// extent, so compiling the export of a compiled file gives the same corner again.
bool cornerFor(float origin, float extent, float& corner) {
  const float guess = static_cast<float>(static_cast<long double>(origin) + extent);
  bool found = false;
  float up = guess;
  float down = std::nextafter(guess, -INFINITY);
  for (int step = 0; step < 8; ++step) {
    for (float c : {up, down}) {
      if (!std::isfinite(c) || static_cast<float>(static_cast<long double>(c) - origin) != extent)
        continue;
      if (!found || shortestLength(c) < shortestLength(corner)) corner = c;
      found = true;
    }
    up = std::nextafter(up, INFINITY);
    down = std::nextafter(down, -INFINITY);
  }
  return found;
}

// One operation line into code and params. Returns the problem, or "".
std::string parseOperation(const std::string& line, int32_t& code, OpParams& params) {
  const size_t open = line.find('(');
  if (open == std::string::npos) return "expected an operation such as \"blurLayer(0,1);\"";
  const std::string name = trim(line.substr(0, open));
  const TexOperation* op = findOperationByName(name);
  if (op == nullptr) return "unknown operation \"" + name + "\"";
  const size_t close = line.find(')', open);
  if (close == std::string::npos || trim(line.substr(close + 1)) != ";")
    return name + ": expected the arguments to end with \");\"";

  std::vector<std::string> args;
  std::stringstream list(line.substr(open + 1, close - open - 1));
  for (std::string arg; std::getline(list, arg, ',');) args.push_back(trim(arg));
  if (!line.substr(open + 1, close - open - 1).empty() && line[close - 1] == ',') args.push_back("");

  const bool mandel = op->code == MandelBrotCode;
  // mandelBrot's text shows x, width, y, height and the escape limit.
  const size_t wanted = mandel ? 6 : static_cast<size_t>(op->argCount);
  if (args.size() != wanted)
    return name + ": expected " + std::to_string(wanted) + " arguments, found " +
           std::to_string(args.size());

  params = OpParams{};
  code = op->code;
  if (mandel) {
    float values[6];
    std::string problem = parseInt(args[0], values[0]);
    for (int i = 1; i < 6 && problem.empty(); ++i) problem = parseFloat(args[i], values[i]);
    if (!problem.empty()) return name + ": " + problem;
    if (values[5] != MandelBrotLimit) return name + ": the escape limit is always 16, not " + args[5];
    params.p[0] = values[0];
    params.p[1] = values[1];
    params.p[2] = values[3];
    if (!cornerFor(values[1], values[2], params.p[3]))
      return name + ": no stored corner gives the width " + args[2] + " from x " + args[1];
    if (!cornerFor(values[3], values[4], params.p[4]))
      return name + ": no stored corner gives the height " + args[4] + " from y " + args[3];
    return "";
  }
  for (int i = 0; i < op->argCount; ++i) {
    const TexArgSpec& field = op->args[i];
    std::string problem;
    switch (field.kind) {
      case TexArgKind::Layer:
      case TexArgKind::Int: problem = parseInt(args[i], params.p[i]); break;
      case TexArgKind::Float: problem = parseFloat(args[i], params.p[i]); break;
      case TexArgKind::Flag: problem = parseFlag(args[i], params.p[i]); break;
    }
    if (!problem.empty()) return name + ": " + field.name + ": " + problem;
  }
  return "";
}

// "layer N" with N in 0 ... 4; returns false when the line is not a layer line at all.
bool parseLayerLine(const std::string& line, int& layer, std::string& problem) {
  if (line.compare(0, 5, "layer") != 0 || (line.size() > 5 && line[5] != ' ' && line[5] != '\t'))
    return false;
  const std::string number = trim(line.substr(5));
  int v = -1;
  const std::from_chars_result r = std::from_chars(number.data(), number.data() + number.size(), v);
  if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size() || v < 0 ||
      v >= TexLayerCount)
    problem = "expected \"layer N\" with N from 0 to 4";
  layer = v;
  return true;
}

// Writes the bytes to a temporary file beside path and renames it into place, so a failed
// write leaves nothing at path.
std::string writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  const void* data = bytes.data();
  const size_t size = bytes.size();
  const std::string temp = path + ".partial";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return std::strerror(errno);
  const bool written = std::fwrite(data, 1, size, f) == size;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(temp.c_str());
    return reason;
  }
  return "";
}

}  // namespace

int TexgenExport(const std::string& texPath, std::ostream& out, std::ostream& err) {
  LayerHistory histories[TexLayerCount];
  try {
    readTexHistories(texPath, histories);
  } catch (const IoError& failure) {
    err << "texgen: " << texPath << ": " << failure.what() << "\n";
    return IoErrorExitCode;
  }
  // Only the counts decide what is printed; any other value is shown as it is, so a file that
  // the loader refuses can still be read, mended as text and compiled again.
  for (int l = 0; l < TexLayerCount; ++l) {
    const int32_t count = histories[l].count;
    if (count < 0 || count > TexMaxOperations) {
      err << "texgen: " << texPath << ": layer " << l << ": count " << count
          << " outside 0..100\n";
      return IoErrorExitCode;
    }
  }
  std::string text;
  for (int l = 0; l < TexLayerCount; ++l) {
    const LayerHistory& h = histories[l];
    text += "layer " + std::to_string(l) + "\n";
    for (int32_t j = 0; j < h.count; ++j) text += operationText(h.codes[j], h.params[j]) + "\n";
  }
  out << text << std::flush;
  if (!out) {
    err << "texgen: could not write the text\n";
    return 1;
  }
  return 0;
}

int TexgenCompile(const std::string& textPath, const std::string& outPath, std::ostream& err) {
  std::ifstream in(textPath, std::ios::binary);
  if (!in) {
    err << "texgen: " << textPath << ": " << std::strerror(errno) << "\n";
    return IoErrorExitCode;
  }
  LayerHistory histories[TexLayerCount] = {};
  bool seen[TexLayerCount] = {};
  int layer = -1;
  int lineNumber = 0;
  auto fail = [&](const std::string& problem) {
    err << "texgen: " << textPath << ":" << lineNumber << ": " << problem << "\n";
    return 1;
  };
  for (std::string raw; std::getline(in, raw);) {
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty()) continue;
    const std::string line = trim(raw);

    std::string problem;
    int newLayer = -1;
    if (parseLayerLine(line, newLayer, problem)) {
      if (!problem.empty()) return fail(problem);
      if (seen[newLayer]) return fail("layer " + std::to_string(newLayer) + " appears twice");
      seen[newLayer] = true;
      layer = newLayer;
      continue;
    }
    if (layer < 0) return fail("an operation before the first \"layer N\" line");
    LayerHistory& h = histories[layer];
    if (h.count >= TexMaxOperations)
      return fail("layer " + std::to_string(layer) + " has more than 100 operations");

    int32_t code = NoOperationCode;
    OpParams params = {};
    // A line of blanks is an entry that does nothing: what export prints for such an entry.
    if (!line.empty()) {
      problem = parseOperation(line, code, params);
      if (problem.empty() && !checkOperation(code, params, &problem))
        problem = std::string(findOperation(code)->name) + ": " + problem;
      if (!problem.empty()) return fail(problem);
    }
    h.codes[h.count] = code;
    h.params[h.count] = params;
    ++h.count;
  }
  if (in.bad()) {
    err << "texgen: " << textPath << ": read error\n";
    return IoErrorExitCode;
  }
  const std::string failure = writeFileAtomically(outPath, encodeTexHistories(histories));
  if (!failure.empty()) {
    err << "texgen: " << outPath << ": " << failure << "\n";
    return IoErrorExitCode;
  }
  return 0;
}
