// music_errors.cpp — the error-string table.
#include "engine/music/music_errors.h"

namespace {
// Indexed by code; the double space after the first sentence of code 1 is the library's own.
const char* const ErrorTexts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device",
    "The output device is already in use and cannot be reused",
    "Playing the sound failed",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware",
    "Error creating hardware sound buffer",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory or resources",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output",
    "Failed to allocate a new channel",
    "Recording is not supported on this machine",
    "Required Mediaplayer codec is not installed",
};
// Codes run from 0 to 18, so the table needs 19 entries. This catches a missing or extra text but
// not two in the wrong order, and a code added after MusicErrorMediaPlayer has to replace that
// name here and in the range check.
static_assert(sizeof(ErrorTexts) / sizeof(ErrorTexts[0]) == MusicErrorMediaPlayer + 1,
              "one text per error code");
}  // namespace

// Both ends are tested before indexing: 18 gives the last text, -1 and 19 the fallback. The
// strings are literals, so callers may keep the pointer and must not free it.
const char* MusicErrorText(int code) {
  if (code < 0 || code > MusicErrorMediaPlayer) return "Unknown error";
  return ErrorTexts[code];
}
