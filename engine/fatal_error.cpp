// fatal_error.cpp — error.txt, teardown, exit.
#include "engine/fatal_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/io_error.h"
#include "engine/window.h"

namespace {
// The file is opened in binary mode so the CR LF pairs are written exactly on every system.
void WriteErrorFile(const char* module, const char* message) {
  std::FILE* file = std::fopen("error.txt", "wb");
  if (!file) throw IoError(std::strerror(errno));
  std::fprintf(file, "Sorry, but the following module had something to say:\r\n\r\n%s\r\n%s\r\n",
               module, message);
  bool written = std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !written) throw IoError(std::strerror(errno));
}
}  // namespace

void FatalError(const char* module, const char* message) {
  WriteErrorFile(module, message);
  DestroyGLWindow();
  // exit() rather than _exit(): buffered output and the libraries' own end handling still run.
  std::exit(FatalErrorExitCode);
}
