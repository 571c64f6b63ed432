// music_errors.h — the sound layer's error codes and their texts.
//
// The codes and texts are the sound library's own, kept word for word because they end up in
// error.txt under the module "FMOD".
#pragma once

enum MusicError : int {
  MusicErrorNone = 0,
  MusicErrorBusy = 1,            // started twice without a stop in between
  MusicErrorUninitialized = 2,
  MusicErrorInit = 3,            // the output device could not be opened
  MusicErrorAllocated = 4,
  MusicErrorPlay = 5,            // the stream could not be set playing
  MusicErrorOutputFormat = 6,
  MusicErrorCooperativeLevel = 7,
  MusicErrorCreateBuffer = 8,
  MusicErrorFileNotFound = 9,
  MusicErrorFileFormat = 10,     // not audio that the decoder can read
  MusicErrorFileBad = 11,        // the file broke off or could not be read
  MusicErrorMemory = 12,
  MusicErrorVersion = 13,
  MusicErrorInvalidParam = 14,
  MusicErrorNoEax = 15,
  MusicErrorChannelAlloc = 16,
  MusicErrorRecord = 17,
  MusicErrorMediaPlayer = 18,
};

// The text for Code; "Unknown error" for any code outside the table.
const char* MusicErrorText(int code);
