// file_watch_windows.cpp — a change notification on each folder that holds a watched file;
// when one fires, the files of that folder whose time or size moved count as saved.
#include "platform/file_watch.h"

#include <windows.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {
// What a file looked like when last checked. A folder's notification does not say which file
// changed, so two of these are compared to find out.
struct Stamp {
  FILETIME written{};
  DWORD sizeLow = 0, sizeHigh = 0;
  bool present = false;
};

Stamp StampOf(const std::string& file) {
  Stamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) {
    stamp.written = data.ftLastWriteTime;
    stamp.sizeLow = data.nFileSizeLow;
    stamp.sizeHigh = data.nFileSizeHigh;
    stamp.present = true;
  }
  return stamp;
}

// Presence counts too, so a file that vanishes or comes back differs from its old stamp.
bool Same(const Stamp& a, const Stamp& b) {
  return a.present == b.present && CompareFileTime(&a.written, &b.written) == 0 &&
         a.sizeLow == b.sizeLow && a.sizeHigh == b.sizeHigh;
}
}  // namespace

struct PlatformFileWatch {
  std::vector<std::string> files;
  // Runs parallel to files: stamps[i] belongs to files[i].
  std::vector<Stamp> stamps;
  std::map<std::string, HANDLE> folders;  // folder → its change notification
  std::map<std::string, std::vector<size_t>> filesIn;  // folder → indexes into files
};

PlatformFileWatch* PlatformWatchFiles(const std::vector<std::string>& files) {
  auto* watch = new PlatformFileWatch;
  watch->files = files;
  for (size_t i = 0; i < files.size(); ++i) {
    // Taken before the continue below can skip the file, so the indexes still match when a folder
    // cannot be watched.
    watch->stamps.push_back(StampOf(files[i]));
    fs::path path(files[i]);
    std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    if (!watch->folders.count(folder)) {
      HANDLE handle = FindFirstChangeNotificationA(
          folder.c_str(), FALSE,
          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
      if (handle == INVALID_HANDLE_VALUE) continue;
      watch->folders[folder] = handle;
    }
    watch->filesIn[folder].push_back(i);
  }
  return watch;
}

std::vector<std::string> PlatformSavedFiles(PlatformFileWatch* watch) {
  // One flag per index keeps the answer in the order given, whichever folder fires first. A null
  // watch gives an empty list.
  std::vector<bool> saved(watch ? watch->files.size() : 0, false);
  if (watch) {
    for (auto& [folder, handle] : watch->folders) {
      // A timeout of 0 only polls.
      if (WaitForSingleObject(handle, 0) != WAIT_OBJECT_0) continue;
      // Re-armed before the stamps are read, so a save landing during the reading signals again
      // for the next call.
      FindNextChangeNotification(handle);
      for (size_t i : watch->filesIn[folder]) {
        Stamp now = StampOf(watch->files[i]);
        if (Same(now, watch->stamps[i])) continue;
        // Stored even when the file is gone: deleted at one call and back at the next, it then
        // counts as saved.
        watch->stamps[i] = now;
        if (now.present) saved[i] = true;
      }
    }
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < saved.size(); ++i)
    if (saved[i]) names.push_back(watch->files[i]);
  return names;
}

void PlatformStopWatch(PlatformFileWatch* watch) {
  if (!watch) return;
  // Change notifications have their own closing call; CloseHandle is not for them.
  for (auto& entry : watch->folders) FindCloseChangeNotification(entry.second);
  delete watch;
}
