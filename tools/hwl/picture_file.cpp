// picture_file.cpp — stb_image reading, stb_image_write PNG, all-or-nothing file writes.
#include "tools/hwl/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "platform/system.h"

// Connects files and stb's codecs to byte vectors: pictures come in forced to three channels, PNG
// data is collected in memory, and finished bytes reach disk through a temporary file. Encoding
// and writing are separate steps, so a failed encode never touches the output path.
bool LoadRgbPicture(const std::string& path, RgbPicture* picture, std::string* problem) {
  int width = 0, height = 0, channels = 0;
  uint8_t* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (!pixels) {
    *problem = std::string("cannot read the picture (") + stbi_failure_reason() + ")";
    return false;
  }
  picture->width = width;
  picture->height = height;
  picture->rgb.assign(pixels, pixels + size_t(width) * size_t(height) * 3);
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
