// script_fields.h — how a script line is cut into fields and how a field reads as a number.
#pragma once
#include <cstdint>
#include <string>

// Drops everything up to and including the first blank of `rest`, then returns the text before
// the next blank. A field must be followed by a blank: with none after it, the field is empty.
// Two blanks in a row give an empty field; tabs are ordinary characters.
std::string ScriptNextField(std::string& rest);
// Drops through the first blank like ScriptNextField and returns everything after it.
std::string ScriptRestField(std::string& rest);

// Reads a signed 32-bit number: leading blanks and tabs skipped, an optional sign, an optional
// base prefix ("$" 16, "%" 2, "&" 8), then digits up to the end of the text. Anything else,
// no digits at all, or a value outside the 32-bit range does not read.
bool ScriptReadNumber(const std::string& text, int32_t* value);
