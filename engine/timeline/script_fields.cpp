// script_fields.cpp — field cutting and numbers of script lines.
#include "engine/timeline/script_fields.h"

namespace {
// Text without a blank is left unchanged.
void DropThroughBlank(std::string& rest) {
  size_t blank = rest.find(' ');
  if (blank != std::string::npos) rest.erase(0, blank + 1);
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above every base, so ScriptReadNumber rejects the character.
  return 99;
}
}  // namespace

// The field stays in `rest` for the next call to drop: "@scene Intro 1 " returns "Intro" and
// leaves "Intro 1 ", from which the next call returns "1".
std::string ScriptNextField(std::string& rest) {
  DropThroughBlank(rest);
  size_t blank = rest.find(' ');
  return blank == std::string::npos ? std::string() : rest.substr(0, blank);
}

std::string ScriptRestField(std::string& rest) {
  DropThroughBlank(rest);
  return rest;
}

bool ScriptReadNumber(const std::string& text, int32_t* value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // The sign comes before the base prefix: "-$10" reads as -16, while "$-10" fails at the minus.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size()) {
    if (text[i] == '$') base = 16;
    if (text[i] == '%') base = 2;
    if (text[i] == '&') base = 8;
    if (base != 10) ++i;
  }
  // Empty text, a lone sign or a lone prefix ends here.
  if (i == text.size()) return false;
  // The magnitude may reach 2^31 only for a negative number; stopping there keeps it in 64 bits.
  const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i]);
    if (digit >= base) return false;
    magnitude = magnitude * base + digit;
    // Tested after each digit: "2147483648" fails here, "-2147483648" passes.
    if (magnitude > limit) return false;
  }
  *value = int32_t(negative ? -magnitude : magnitude);
  return true;
}
