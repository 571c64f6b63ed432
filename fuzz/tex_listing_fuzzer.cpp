// tex_listing_fuzzer.cpp — an operation listing through `texgen compile`. It must compile or
// be refused with one "FILE:LINE: ..." line, never fail as if the text were unreadable; what
// compiles passes the loader's checks, and exporting and compiling it again gives the same
// file byte for byte.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io_error.h"
#include "fuzz_support.h"
#include "texgen/tex_file.h"
#include "tools/texgen/export_compile.h"

namespace {
std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Compiles Text (held in memory slot Slot) into Out; the refusal text when it is refused.
int Compile(int slot, const std::string& text, const std::string& out, std::string* refusal) {
  const std::string path =
      FuzzMemoryFile(slot, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::ostringstream err;
  const int code = TexgenCompile(path, out, err);
  *refusal = err.str();
  FuzzCheck(code == 0 || code == 1, "compile ended with " + std::to_string(code) + ": " + *refusal);
  if (code == 1) {
    FuzzCheck(refusal->rfind("texgen: " + path + ":", 0) == 0, "refusal without file: " + *refusal);
    FuzzCheck(refusal->find('\n') == refusal->size() - 1, "refusal not one line: " + *refusal);
  } else {
    FuzzCheck(refusal->empty(), "compiled with a message: " + *refusal);
  }
  return code;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string out = FuzzScratchFolder() + "/first.tex";
  const std::string again = FuzzScratchFolder() + "/again.tex";
  std::remove(out.c_str());
  std::string refusal;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (Compile(0, text, out, &refusal) != 0) {
    FuzzCheck(!std::ifstream(out).good(), "a refused listing wrote its output");
    return 0;
  }
  const std::vector<uint8_t> first = ReadWhole(out);
  FuzzCheck(first.size() == TexFileBytes, "compiled file of " + std::to_string(first.size()) + " bytes");

  LayerHistory histories[TexLayerCount];
  decodeTexHistories(first.data(), histories);
  try {
    checkTexHistories(out, histories);
  } catch (const IoError& error) {
    FuzzCheck(false, std::string("the loader refuses a compiled file: ") + error.what());
  }

  std::ostringstream listing, err;
  FuzzCheck(TexgenExport(out, listing, err) == 0, "export of a compiled file: " + err.str());
  FuzzCheck(Compile(1, listing.str(), again, &refusal) == 0,
            "the export does not compile again: " + refusal + listing.str());
  FuzzCheck(ReadWhole(again) == first, "export and compile changed the file:\n" + listing.str());
  return 0;
}
