#include "texgen/export.h"

#include "texgen/layers.h"

std::string operationText(int /*code*/, const OpParams& /*params*/) { return " "; }
