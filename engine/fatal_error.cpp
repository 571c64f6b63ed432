// fatal_error.cpp — error.txt, teardown, exit.
#include "engine/fatal_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/io_error.h"
#include "engine/window.h"

namespace fs = std::filesystem;

namespace {
std::string ErrorFolder, FallbackFolder;

// The file is opened in binary mode so the CR LF pairs are written exactly on every system.
// False with errno set when the file cannot be written.
bool TryWriteErrorFile(const std::string& path, const char* module, const char* message) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "Sorry, but the following module had something to say:\r\n\r\n%s\r\n%s\r\n",
               module, message);
  bool written = std::ferror(file) == 0;
  int saved = errno;
  if (std::fclose(file) != 0 || !written) {
    if (!written) errno = saved;
    return false;
  }
  return true;
}

void WriteErrorFile(const char* module, const char* message) {
  if (ErrorFolder.empty()) {
    if (!TryWriteErrorFile("error.txt", module, message)) throw IoError(std::strerror(errno));
    return;
  }
  std::string path = (fs::path(ErrorFolder) / "error.txt").string();
  if (!TryWriteErrorFile(path, module, message)) {
    int first = errno;
    std::error_code ignored;
    if (!FallbackFolder.empty()) fs::create_directories(FallbackFolder, ignored);
    std::string fallback = (fs::path(FallbackFolder) / "error.txt").string();
    if (FallbackFolder.empty() || !TryWriteErrorFile(fallback, module, message)) {
      errno = first;
      throw IoError(path + ": " + std::strerror(first));
    }
    std::fprintf(stderr, "copper-lantern: cannot write %s (%s)\n", path.c_str(),
                 std::strerror(first));
    path = fallback;
  }
  std::fprintf(stderr, "copper-lantern: the failure is reported in %s\n", path.c_str());
}
}  // namespace

void SetErrorFileFolders(const std::string& folder, const std::string& fallback) {
  ErrorFolder = folder;
  FallbackFolder = fallback;
}

void FatalError(const char* module, const char* message) {
  WriteErrorFile(module, message);
  DestroyGLWindow();
  // exit() rather than _exit(): buffered output and the libraries' own end handling still run.
  std::exit(FatalErrorExitCode);
}
