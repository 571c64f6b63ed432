// main.cpp — the texgen tool: render, layers, export and compile of .tex files.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "texgen/tex_file.h"
#include "tools/texgen/export_compile.h"
#include "tools/texgen/render.h"

namespace {

// Kept apart from the 1 and 217 the commands return, so a script can tell a mistyped command line
// from a file that failed.
constexpr int BadCommandLine = 2;

const char* const Usage =
    "Usage: texgen render F.tex OUT.png|OUT.raw [--size N]\n"
    "   or: texgen layers F.tex OUT.png [--size N]\n"
    "   or: texgen export F.tex\n"
    "   or: texgen compile F.txt OUT.tex\n"
    "--size N: side of the square layers, a power of two from 2 to 4096 (default 256).\n"
    ".raw is the texture's pixel buffer: 4 bytes per pixel, blue, green, red, 0.\n";

// Prints to stderr, since stdout may be carrying exported text, and returns the exit code so that
// main can return the call directly.
int badCommandLine(const std::string& why) {
  std::cerr << "texgen: " << why << "\n" << Usage;
  return BadCommandLine;
}

// Positional arguments and --size; false (with why) on anything else.
bool splitArguments(const std::vector<std::string>& args, std::vector<std::string>& positional,
                    int32_t& size, bool sizeAllowed, std::string& why) {
  for (size_t i = 0; i < args.size(); ++i) {
    // Where sizeAllowed is false, --size falls through to the unknown option branch. If it is
    // repeated, the last value wins.
    if (args[i] == "--size" && sizeAllowed) {
      if (i + 1 >= args.size()) {
        why = "--size needs a value";
        return false;
      }
      // Stepping i here consumes the value, so "--size -4" is reported as a bad size, not as an
      // unknown option.
      const std::string& text = args[++i];
      char* end = nullptr;
      errno = 0;
      const long value = std::strtol(text.c_str(), &end, 10);
      // The range test must come before the cast: with a 64-bit long, 4294967552 (2^32 + 256)
      // would narrow to a valid-looking 256. The *end test refuses trailing text such as "256k".
      if (text.empty() || *end != '\0' || errno != 0 || value < 2 || value > TexMaxLayerSize ||
          !texLayerSizeValid(static_cast<int32_t>(value))) {
        why = "--size " + text + " is not a power of two from 2 to " +
              std::to_string(TexMaxLayerSize);
        return false;
      }
      // A lone "-" counts as positional; a file name starting with "-" has to be written as
      // "./-name".
      size = static_cast<int32_t>(value);
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      why = "unknown option " + args[i];
      return false;
    } else {
      positional.push_back(args[i]);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return badCommandLine("no command");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    std::cout << Usage;
    return 0;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  std::vector<std::string> positional;
  int32_t size = TexgenDefaultSize;
  std::string why;
  const bool takesSize = command == "render" || command == "layers";
  // Runs before the command name is checked, so "texgen foo --size 4" complains about --size, not
  // foo.
  if (!splitArguments(args, positional, size, takesSize, why)) return badCommandLine(why);

  if (command == "render" && positional.size() == 2)
    return TexgenRender(positional[0], positional[1], size, std::cerr);
  if (command == "layers" && positional.size() == 2)
    return TexgenLayers(positional[0], positional[1], size, std::cerr);
  if (command == "export" && positional.size() == 1)
    return TexgenExport(positional[0], std::cout, std::cerr);
  if (command == "compile" && positional.size() == 2)
    return TexgenCompile(positional[0], positional[1], std::cerr);
  // Correct counts have already returned above. A new command must be listed here too, or a wrong
  // count would call it unknown.
  if (command == "render" || command == "layers" || command == "export" || command == "compile")
    return badCommandLine("wrong number of arguments for " + command);
  return badCommandLine("unknown command " + command);
}
