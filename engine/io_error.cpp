// io_error.cpp — the "Error" report of an unhandled data-file failure.
#include "engine/io_error.h"

#include "platform/platform.h"

void ReportIoError(const IoError& error) { PlatformMessageBox("Error", error.what()); }
