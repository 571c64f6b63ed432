// data_folder.h — where the production reads its data and where its reports go.
//
// The production reads script.dlx, the soundtrack and data/ from one folder. A copy in the
// folder the user starts it from wins, so a working copy of the data plays as it is; an
// installed program otherwise plays the data installed beside it. What it writes (error.txt,
// recordings, shots) belongs to the user's folder, never to the installed data.
#pragma once
#include <string>

struct DataPlaces {
  std::string data;           // the folder to read from (the working directory while it plays)
  std::string errorFolder;    // where error.txt goes; empty: the data folder, as it always was
  std::string errorFallback;  // where it goes when errorFolder cannot take it; may be empty
};

// The installed data folder of a program at ProgramPath (its bin/ folder's sibling
// share/copper-lantern/); empty when the program's own path is unknown.
std::string InstalledDataFolder(const std::string& programPath);

// Dir: the --dir option (empty when not given); Start: the absolute folder the program was
// started from; Installed: InstalledDataFolder(); State: the user's state folder (may be
// empty).
DataPlaces FindDataPlaces(const std::string& dir, const std::string& start,
                          const std::string& installed, const std::string& state);

// Where the program writes files of its own naming (the coder mode's F12 shots) when the data
// lies outside the folder it was started from: that folder (errorFolder). Empty: the working
// directory, which is then the folder it was started from.
extern std::string UserFolder;
// Name inside UserFolder; Name itself when UserFolder is empty.
std::string UserFilePath(const std::string& name);
