// docs_images.cpp — renders the README's pictures headless: the "Config" dialog as it first
// appears, and a loading frame half way. Usage: docs_images OUT_DIR [LOADING.hwl]
// Without a loading picture it draws a stand-in glow, so the page can show the screen before
// the production's data exists.
#include <GL/gl.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/window.h"
#include "image/hwl_encode.h"
#include "platform/dialog.h"
#include "platform/platform.h"
#include "shell/config_dialog.h"
#include "shell/loading_screen.h"
#include "shell/settings.h"

namespace fs = std::filesystem;

namespace {
constexpr int EnterKey = '\r';
// A few frames let the toolkit settle its layout before the picture is taken.
constexpr int DialogFramesBeforeShot = 3;
constexpr double LoadingShotFraction = 0.5;

std::string OutDir;
int DialogFrames = 0;
bool Failed = false;

void WriteFramePng(const std::string& name, int width, int height) {
  std::vector<unsigned char> pixels(size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  std::string path = OutDir + "/" + name;
  // GL's rows run bottom up; the file's top down.
  if (!stbi_write_png(path.c_str(), width, height, 4,
                      pixels.data() + size_t(height - 1) * width * 4, -width * 4)) {
    std::fprintf(stderr, "docs_images: cannot write %s\n", path.c_str());
    Failed = true;
  }
}

void ShootDialog(int width, int height) {
  if (++DialogFrames != DialogFramesBeforeShot) return;
  WriteFramePng("config-dialog.png", width, height);
  PlatformPushEvent({PlatformEventKind::KeyDown, EnterKey});
}

// A warm glow fading to black, whose blue makes the rim see-through on the loading screen.
void WriteStandInPicture(const fs::path& path) {
  constexpr int Size = 256;
  std::vector<uint8_t> rgb(size_t(Size) * Size * 3);
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      double dx = (x - Size / 2 + 0.5) / (Size / 2), dy = (y - Size / 2 + 0.5) / (Size / 2);
      double r = std::sqrt(dx * dx + dy * dy);
      double glow = std::sqrt(std::fmax(0.0, 1 - r)) * (0.7 + 0.3 * std::cos(r * 30));
      uint8_t* p = &rgb[(size_t(y) * Size + x) * 3];
      p[0] = uint8_t(std::lround(255 * std::fmin(1.0, glow * 2.0)));
      p[1] = uint8_t(std::lround(255 * std::fmin(1.0, glow * 1.3)));
      p[2] = uint8_t(std::lround(255 * glow));
    }
  }
  std::ofstream out(path, std::ios::binary);
  HwlEncodeRgb(out, rgb.data(), Size, Size, HwlEncoderSettings{});
}

void ShootLoadingScreen(const fs::path& picture) {
  fs::path work = fs::temp_directory_path() / ("cl-docs-" + std::to_string(getpid()));
  fs::create_directories(work / "data");
  if (picture.empty())
    WriteStandInPicture(work / "data/loading.hwl");
  else
    fs::copy_file(picture, work / "data/loading.hwl");
  fs::path old = fs::current_path();
  fs::current_path(work);
  SetDefaultSettings();
  CreateGLWindow("Copper Lantern", ScreenWidth, ScreenHeight, ColorBits, false);
  InitLoadingScreen();
  ShowProgress(LoadingShotFraction);
  WriteFramePng("loading-screen.png", ScreenWidth, ScreenHeight);
  FreeLoadingScreen();
  DestroyGLWindow();
  fs::current_path(old);
  fs::remove_all(work);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: docs_images OUT_DIR [LOADING.hwl]\n");
    return 2;
  }
  OutDir = fs::absolute(argv[1]).string();
  PlatformUseOffscreen();
  SetDefaultSettings();
  PlatformDialogFrameHook = ShootDialog;
  RunConfigDialog();
  PlatformDialogFrameHook = nullptr;
  ShootLoadingScreen(argc == 3 ? fs::absolute(argv[2]) : fs::path());
  return Failed ? 1 : 0;
}
