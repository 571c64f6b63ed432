// fatal_error.h — the engine's one way to fail.
#pragma once
#include <string>

// Exit code of a fatal engine failure. A failure must not look like success to whoever
// started the program, so this is 1 rather than 0; error.txt is still the full report.
constexpr int FatalErrorExitCode = 1;

// Writes error.txt in the working directory (four CR LF lines: the fixed first line, an empty
// line, Module, Message), tears down the window, GL context and display mode, and ends the
// process. When error.txt cannot be written it throws IoError instead, before any teardown,
// so the failure reaches the "Error" report and exit code 217.
[[noreturn]] void FatalError(const char* module, const char* message);

// Where error.txt goes when the production's data is not in the folder it was started from:
// Folder (absolute), and when that folder cannot take the file, Fallback (created when
// missing; empty for none). Either way a line on standard error names the file written. Not
// called: the working directory, as above.
void SetErrorFileFolders(const std::string& folder, const std::string& fallback);
