// dev_hud.cpp — one small ImGui window with the clock, the scene and the frame times.
#include "shell/dev_hud.h"

#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include <algorithm>
#include <cstdio>

#include "shell/dev_scale.h"

namespace {
// Written by DevHudCreate and DevHudFree. The display takes no input: the frame loop's one
// event per pass stays with the keys.
struct DevHud {
  ImGuiContext* context = nullptr;
  bool backend = false;
  float scale = 1;
} hud;

// The frame-time graph's scale: six 60 Hz frames, or more when a frame took longer.
constexpr float GraphTopMs = 100.0f;
constexpr ImGuiWindowFlags HudFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
    ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

void DrawWindow(const DevHudInfo& info) {
  ImGui::SetNextWindowPos(ImVec2(8 * hud.scale, 8 * hud.scale));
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
                   top, ImVec2(260 * hud.scale, 56 * hud.scale));
  ImGui::Text("GL %s", info.renderer.c_str());
  ImGui::Text("overlay %s", info.overlay);
  if (!info.notice.empty()) ImGui::TextUnformatted(info.notice.c_str());
  for (const std::string& error : info.errors)
    ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.35f, 1.0f), "%s", error.c_str());
  ImGui::End();
}

// Copper for the spans, alternating so neighbours stand apart; the loudness in a dim red.
constexpr ImU32 SpanColours[2] = {IM_COL32(150, 82, 40, 230), IM_COL32(110, 58, 30, 230)};
constexpr ImU32 BarBack = IM_COL32(0, 0, 0, 170), Edge = IM_COL32(230, 200, 170, 255);
constexpr ImU32 Wave = IM_COL32(200, 70, 50, 220), Cursor = IM_COL32(255, 255, 255, 255);
constexpr ImU32 LoopFill = IM_COL32(120, 180, 255, 60), LoopEdge = IM_COL32(120, 180, 255, 220);

void DrawBar(const DevBarInfo& bar, const DevBarLayout& at) {
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  const float k = hud.scale;
  draw->AddRectFilled(ImVec2(at.left, at.top), ImVec2(at.right, at.bottom), BarBack);
  int row = -1, shade = 0;
  for (const DevBarSpan& span : bar.spans) {
    float x0 = DevBarXOf(at, span.first, bar.showEnd);
    float x1 = std::max(DevBarXOf(at, span.last + 1, bar.showEnd), x0 + 1);
    float y0 = at.top + at.rowHeight * float(span.row), y1 = y0 + at.rowHeight;
    shade = span.row == row ? shade ^ 1 : 0;
    row = span.row;
    draw->AddRectFilled(ImVec2(x0, y0 + k), ImVec2(x1 - k, y1 - k), SpanColours[shade]);
    draw->PushClipRect(ImVec2(x0, y0), ImVec2(x1 - k, y1), true);
    draw->AddText(ImVec2(x0 + 3 * k, y0 + 2 * k), Edge, span.name.c_str());
    draw->PopClipRect();
  }
  float waveTop = at.bottom - at.waveHeight;
  if (!bar.loudness.empty()) {
    const size_t steps = bar.loudness.size();
    for (float x = at.left; x < at.right; x += 1) {
      size_t step = std::min(steps - 1, size_t((x - at.left) / (at.right - at.left) * float(steps)));
      float h = bar.loudness[step] * (at.waveHeight - 2 * k);
      draw->AddLine(ImVec2(x + 0.5f, at.bottom - k), ImVec2(x + 0.5f, at.bottom - k - h), Wave);
    }
  }
  draw->AddLine(ImVec2(at.left, waveTop), ImVec2(at.right, waveTop), IM_COL32(90, 60, 40, 255));
  // A tick every ten seconds along the loudness.
  for (int32_t t = 10000; t < bar.showEnd; t += 10000) {
    float x = DevBarXOf(at, t, bar.showEnd);
    draw->AddLine(ImVec2(x, waveTop), ImVec2(x, waveTop + 4 * k), Edge, k);
  }
  if (bar.looping) {
    float x0 = DevBarXOf(at, bar.loopFirst, bar.showEnd);
    float x1 = DevBarXOf(at, bar.loopLast + 1, bar.showEnd);
    draw->AddRectFilled(ImVec2(x0, at.top), ImVec2(x1, at.bottom), LoopFill);
    draw->AddRect(ImVec2(x0, at.top), ImVec2(x1, at.bottom), LoopEdge, 0, 0, k);
  }
  float x = DevBarXOf(at, bar.clock, bar.showEnd);
  draw->AddLine(ImVec2(x, at.top - 3 * k), ImVec2(x, at.bottom), Cursor, 2 * k);
  draw->AddRect(ImVec2(at.left, at.top), ImVec2(at.right, at.bottom), Edge, 0, 0, k);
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
  hud.scale = DevDisplayScale(width, height);
  if (hud.scale != 1.0f) {
    // The font is drawn at its grown size rather than stretched, so it stays crisp.
    ImGui::GetStyle().ScaleAllSizes(hud.scale);
    ImFontConfig font;
    font.SizePixels = 13.0f * hud.scale;
    io.Fonts->AddFontDefault(&font);
  }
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
  if (info.bar) DrawBar(*info.bar, info.barLayout);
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
