// picture_file.cpp — stb_image reading, stb_image_write PNG, all-or-nothing file writes.
#include "tools/hwl/picture_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "engine/io_error.h"
#include "platform/system.h"
#include "tools/hwl/png_layout.h"

namespace {
// The whole file; IoError with the engine's texts when it cannot be opened or read.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) throw IoError("File not found");
    if (error == EACCES || error == EPERM) throw IoError("File access denied");
    throw IoError(std::strerror(error));
  }
  std::vector<uint8_t> bytes;
  uint8_t slice[1 << 16];
  size_t n;
  while ((n = std::fread(slice, 1, sizeof slice, file)) > 0) bytes.insert(bytes.end(), slice, slice + n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // A folder opens but cannot be read: the engine's readers call that a read past the end.
  if (failed) throw IoError("Read past end of file");
  return bytes;
}

// stb_image's reason, when it is one: a chunk it read past the end of the file leaves the
// reason with that chunk's name of zero bytes, which prints as nothing.
std::string StbReason() {
  const char* reason = stbi_failure_reason();
  if (!reason || !*reason) return std::string();
  for (const char* c = reason; *c; ++c)
    if (*c < ' ' || *c > '~') return std::string();
  return reason;
}
}  // namespace

bool LoadRgbPicture(const std::string& path, RgbPicture* picture, std::string* problem) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  int width = 0, height = 0, channels = 0;
  // Four channels so the alpha can be looked at; red, green and blue come out as with three.
  uint8_t* pixels = nullptr;
  if (bytes.size() <= size_t(INT_MAX))
    pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
  if (!pixels) {
    std::string reason = StbReason();
    const std::string layout = PngHasSignature(bytes) ? PngLayoutProblem(bytes) : std::string();
    if (!layout.empty()) reason = reason.empty() ? layout : reason + "; " + layout;
    if (reason.empty()) reason = "stb_image gives no reason";
    *problem = "cannot read the picture (" + reason + ")";
    return false;
  }
  picture->width = width;
  picture->height = height;
  const size_t count = size_t(width) * size_t(height);
  picture->rgb.resize(count * 3);
  picture->translucentPixels = 0;
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) picture->rgb[3 * i + size_t(c)] = pixels[4 * i + size_t(c)];
    picture->translucentPixels += pixels[4 * i + 3] != 255;
  }
  stbi_image_free(pixels);
  return true;
}

std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height, int channels) {
  std::vector<uint8_t> png;
  // stb calls this with successive chunks; the vector travels through the context pointer because
  // a lambda with captures couldn't become a plain C callback.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &png, width, height, channels, pixels, width * channels))
    png.clear();
  return png;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* problem) {
  const std::string temporary = path + ".part-" + std::to_string(SystemProcessId());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    *problem = std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Saved at once, since fclose may change errno. Closing flushes buffered data and can itself
  // fail, so the rename waits until it has succeeded.
  int error = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    std::remove(temporary.c_str());
    *problem = std::strerror(error);
  }
  return written;
}
