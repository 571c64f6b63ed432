// file_watch_linux.cpp — inotify on each folder that holds a watched file.
#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

struct PlatformFileWatch {
  int fd = -1;
  std::vector<std::string> files;
  std::map<int, std::map<std::string, size_t>> byFolder;  // watch → file name → index in files
};

namespace {
// A save ends with the file closed after writing, or with another file renamed onto it.
constexpr uint32_t SaveEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
}  // namespace

PlatformFileWatch* PlatformWatchFiles(const std::vector<std::string>& files) {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  auto* watch = new PlatformFileWatch;
  watch->fd = fd;
  watch->files = files;
  for (size_t i = 0; i < files.size(); ++i) {
    fs::path path(files[i]);
    std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    int wd = inotify_add_watch(fd, folder.c_str(), SaveEvents);
    if (wd < 0) continue;  // a folder that is not there has nothing to save into
    watch->byFolder[wd][path.filename().string()] = i;
  }
  return watch;
}

std::vector<std::string> PlatformSavedFiles(PlatformFileWatch* watch) {
  std::set<size_t> saved;
  if (watch) {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      ssize_t n = read(watch->fd, buffer, sizeof buffer);
      if (n <= 0) break;  // EAGAIN: nothing more waits
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + event->len);
        if (event->len == 0) continue;
        auto folder = watch->byFolder.find(event->wd);
        if (folder == watch->byFolder.end()) continue;
        auto file = folder->second.find(event->name);
        if (file != folder->second.end()) saved.insert(file->second);
      }
    }
  }
  std::vector<std::string> names;
  for (size_t i : saved) names.push_back(watch->files[i]);
  return names;
}

void PlatformStopWatch(PlatformFileWatch* watch) {
  if (!watch) return;
  close(watch->fd);
  delete watch;
}
