#pragma once
#include <iosfwd>
#include <string>

// `texgen export F.tex`: prints the operation lists of layers 0 ... 4, each introduced by
// a "layer N" line, one entry per line. Returns the process exit code (0, or 1 with the
// reason on err).
int TexgenExport(const std::string& texPath, std::ostream& out, std::ostream& err);

// `texgen compile F.txt OUT.tex`: the inverse of export. Errors name the line; on failure
// nothing is written to outPath. Returns the process exit code (0, or 1).
int TexgenCompile(const std::string& textPath, const std::string& outPath, std::ostream& err);
