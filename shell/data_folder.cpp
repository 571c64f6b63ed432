// data_folder.cpp — the data folder and the report folders of a run.
#include "shell/data_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/system.h"

namespace fs = std::filesystem;

#ifndef CL_DATA_FROM_BIN
#define CL_DATA_FROM_BIN "../share/copper-lantern"
#endif

namespace {
bool HoldsScript(const std::string& folder) {
  return !folder.empty() && SystemIsRegularFile((fs::path(folder) / "script.dlx").string().c_str());
}

bool SameFolder(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code failed;
  bool same = fs::equivalent(a, b, failed);
  return !failed && same;
}
}  // namespace

std::string UserFolder;

std::string UserFilePath(const std::string& name) {
  if (UserFolder.empty()) return name;
  std::error_code ignored;
  fs::create_directories(UserFolder, ignored);  // the state folder may not exist yet
  return (fs::path(UserFolder) / name).string();
}

std::string InstalledDataFolder(const std::string& programPath) {
  if (programPath.empty()) return "";
  return (fs::path(programPath).parent_path() / CL_DATA_FROM_BIN).lexically_normal().string();
}

DataPlaces FindDataPlaces(const std::string& dir, const std::string& start,
                          const std::string& installed, const std::string& state) {
  DataPlaces places;
  if (!dir.empty()) places.data = dir;
  else if (HoldsScript(start)) places.data = start;
  else if (HoldsScript(installed)) places.data = installed;
  else places.data = start;  // the missing script is reported from here, as it always was
  // A production started in its own folder keeps its report there; a failure to write it is
  // the data-file error, as for any file there.
  bool inInstalled = SameFolder(start, installed);
  if (!inInstalled && (places.data == start || SameFolder(places.data, start))) return places;
  std::string fallback = state.empty() ? "" : (fs::path(state) / "copper-lantern").string();
  places.errorFolder = inInstalled ? fallback : start;
  places.errorFallback = inInstalled ? "" : fallback;
  return places;
}
