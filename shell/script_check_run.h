// script_check_run.h — `copper-lantern --check`: the production's script read as the show reads
// it, its problems and its coverage map on standard output.
#pragma once
#include <cstdio>

// Reads script.dlx in the working folder against the production's modules and timelines and
// prints every problem as "FILE:LINE: message", then the coverage map. Returns the exit code:
// 0 clean, 1 problems, or the reader's own code when it cannot read the script (1 for a
// malformed line or a missing file, 217 for a read failure).
int RunScriptCheck(std::FILE* out);
