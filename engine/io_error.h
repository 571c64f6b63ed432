// io_error.h — the failure of reading or writing a data file.
//
// Readers of pictures, texture recipes and the error file throw IoError with the failure's
// text ("File not found", "Read past end of file"). Nothing in the engine catches it: the one
// top-level handler of the program reports it in a box titled "Error" and ends with exit
// code 217, the code a data-file failure has always had.
#pragma once
#include <stdexcept>
#include <string>

struct IoError : std::runtime_error {
  explicit IoError(const std::string& text) : std::runtime_error(text) {}
};

constexpr int IoErrorExitCode = 217;

// The same failure naming the file it happened to ("data/x.hwl: File not found"), so the user
// learns which file it was; a text that already starts with the name is kept as it is.
IoError IoErrorFor(const std::string& fileName, const IoError& error);

// Shows the "Error" report for an unhandled data-file failure (message box or standard error).
void ReportIoError(const IoError& error);
