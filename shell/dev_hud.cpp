// dev_hud.cpp — one small ImGui window with the clock, the scene and the frame times.
#include "shell/dev_hud.h"

#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include <algorithm>
#include <cstdio>

namespace {
// Written by DevHudCreate and DevHudFree. The display takes no input: the frame loop's one
// event per pass stays with the keys.
struct DevHud {
  ImGuiContext* context = nullptr;
  bool backend = false;
} hud;

// The frame-time graph's scale: six 60 Hz frames, or more when a frame took longer.
constexpr float GraphTopMs = 100.0f;
constexpr ImGuiWindowFlags HudFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
    ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

void DrawWindow(const DevHudInfo& info) {
  ImGui::SetNextWindowPos(ImVec2(8, 8));
  ImGui::SetNextWindowBgAlpha(0.65f);
  ImGui::Begin("##hud", nullptr, HudFlags);
  ImGui::Text("%7d ms%s%s", int(info.clock), info.paused ? "   paused" : "",
              info.looping ? "   loop" : "");
  if (info.scene.empty())
    ImGui::TextUnformatted("no scene");
  else
    ImGui::Text("%s  %d - %d ms", info.scene.c_str(), int(info.sceneFirst), int(info.sceneLast));
  ImGui::Text("%.1f fps", info.fps);
  float last = info.frameMs.empty() ? 0.0f : info.frameMs.back();
  char caption[32];
  std::snprintf(caption, sizeof caption, "%.1f ms", double(last));
  float top = GraphTopMs;
  for (float ms : info.frameMs) top = std::max(top, ms * 1.1f);
  ImGui::PlotLines("##frames", info.frameMs.data(), int(info.frameMs.size()), 0, caption, 0.0f,
                   top, ImVec2(260, 56));
  ImGui::Text("GL %s", info.renderer.c_str());
  ImGui::Text("overlay %s", info.overlay);
  ImGui::End();
}
}  // namespace

bool DevHudCreate(int width, int height) {
  DevHudFree();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  hud.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(hud.context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is written beside the production
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(float(width), float(height));
  ImGui::StyleColorsDark();
  hud.backend = ImGui_ImplOpenGL2_Init();
  ImGui::SetCurrentContext(previous);
  if (!hud.backend) DevHudFree();
  return hud.backend;
}

void DevHudDraw(const DevHudInfo& info, double secondsSinceLast) {
  if (!hud.context) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(hud.context);
  // The renderer saves most of what it touches; these two keep the rest (client arrays,
  // pixel-store values, the current colour) as the frame had them.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  ImGui::GetIO().DeltaTime = float(std::max(secondsSinceLast, 1e-4));
  ImGui_ImplOpenGL2_NewFrame();
  ImGui::NewFrame();
  DrawWindow(info);
  ImGui::Render();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  glPopClientAttrib();
  glPopAttrib();
  ImGui::SetCurrentContext(previous);
}

void DevHudFree() {
  if (!hud.context) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(hud.context);
  if (hud.backend) ImGui_ImplOpenGL2_Shutdown();
  ImGui::DestroyContext(hud.context);
  ImGui::SetCurrentContext(previous == hud.context ? nullptr : previous);
  hud = DevHud{};
}
