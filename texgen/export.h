#pragma once
#include <string>

struct OpParams;

// One history entry as a line of source text: the operation's name and its arguments,
// "subPlasma(0,4,1234,256,true);". A code that does nothing gives a single space.
// Numbers always use "." as the decimal separator, whatever locale the process runs in.
std::string operationText(int code, const OpParams& params);
