// docs_images.cpp — renders the pictures of the README headless: the "Config" dialog as it first
// appears. Usage: docs_images OUT_DIR
#include <GL/gl.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/platform.h"
#include "shell/config_dialog.h"
#include "shell/settings.h"

namespace {
constexpr int EnterKey = '\r';
// A few frames let the toolkit settle its layout before the picture is taken.
constexpr int DialogFramesBeforeShot = 3;

std::string OutDir;
int DialogFrames = 0;
bool Failed = false;

bool WriteFramePng(const std::string& path, int width, int height) {
  std::vector<unsigned char> pixels(size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom up; the file's top down.
  return stbi_write_png(path.c_str(), width, height, 4,
                        pixels.data() + size_t(height - 1) * width * 4, -width * 4) != 0;
}

void ShootDialog(int width, int height) {
  if (++DialogFrames != DialogFramesBeforeShot) return;
  std::string path = OutDir + "/config-dialog.png";
  if (!WriteFramePng(path, width, height)) {
    std::fprintf(stderr, "docs_images: cannot write %s\n", path.c_str());
    Failed = true;
  }
  PlatformPushEvent({PlatformEventKind::KeyDown, EnterKey});
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: docs_images OUT_DIR\n");
    return 2;
  }
  OutDir = argv[1];
  PlatformUseOffscreen();
  SetDefaultSettings();
  PlatformDialogFrameHook = ShootDialog;
  RunConfigDialog();
  PlatformDialogFrameHook = nullptr;
  return Failed ? 1 : 0;
}
