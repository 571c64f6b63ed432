#pragma once
#include <iosfwd>
#include <string>

// `texgen export F.tex`: prints the operation lists of layers 0 ... 4, each introduced by
// a "layer N" line, one operationText line per entry. Returns the process exit code: 0, or
// 217 (IoErrorExitCode) with the reason on err when the file is missing, short, or holds a
// count outside 0 ... 100.
int TexgenExport(const std::string& texPath, std::ostream& out, std::ostream& err);

// `texgen compile F.txt OUT.tex`: the inverse of export. Returns 0; 1 for a line it cannot
// take, named "F.txt:LINE: ..." on err; 217 when the text cannot be read or the output not
// written. On failure nothing is written to outPath.
int TexgenCompile(const std::string& textPath, const std::string& outPath, std::ostream& err);
