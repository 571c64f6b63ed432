// fatal_error_throws.cpp — FatalError for the fuzz targets: no error.txt, no teardown, no
// exit; the caller catches FatalErrorThrown.
#include "fatal_error_throws.h"

#include "engine/fatal_error.h"

void FatalError(const char* module, const char* message) {
  throw FatalErrorThrown{module, message};
}
