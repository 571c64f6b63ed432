// dev_shot.cpp — reading the frame back and writing it with stb.
#include "shell/dev_shot.h"

#include <GL/gl.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// Names a shot by its clock, so 1234 gives shot-0001234.png, and writes the current frame by
// reading it back, turning it over and encoding it.
std::string DevShotName(int32_t clock) {
  char name[32];
  std::snprintf(name, sizeof name, "shot-%07d.png", int(clock));
  return name;
}

bool DevSaveShot(const std::string& path, int width, int height, std::string* error) {
  std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // Rows must be packed without padding: at GL's default alignment of 4, a 5 pixel row of 15 bytes
  // would take 16 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glPopClientAttrib();
  // GL's rows run bottom to top, a PNG's top to bottom.
  const size_t stride = size_t(width) * 3;
  std::vector<unsigned char> rows(pixels.size());
  for (int y = 0; y < height; ++y)
    std::memcpy(&rows[size_t(y) * stride], &pixels[size_t(height - 1 - y) * stride], stride);
  // Cleared so that an older failure is not reported as this one's reason.
  errno = 0;
  bool written = stbi_write_png(path.c_str(), width, height, 3, rows.data(), int(stride)) != 0;
  if (!written) *error = errno != 0 ? std::strerror(errno) : "the picture could not be written";
  return written;
}
