// fatal_error_throws.h — the engine's FatalError, replaced at link time in the fuzz targets
// by one that throws this instead of ending the process, so one input's fatal script error
// is an outcome the target can look at and the next input still runs.
#pragma once
#include <string>

struct FatalErrorThrown {
  std::string module;
  std::string message;
};
