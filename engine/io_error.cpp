// io_error.cpp — the "Error" report of an unhandled data-file failure.
#include "engine/io_error.h"

#include "platform/platform.h"

void ReportIoError(const IoError& error) { PlatformMessageBox("Error", error.what()); }

IoError IoErrorFor(const std::string& fileName, const IoError& error) {
  std::string text = error.what();
  if (text.rfind(fileName + ":", 0) == 0) return error;
  return IoError(fileName + ": " + text);
}
