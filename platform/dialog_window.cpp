// dialog_window.cpp — the window of a modal dialog: SDL2 for the window and its events, Dear
// ImGui (OpenGL 2 renderer) to draw the controls at their template positions.
//
// The window behaves like a classic modal dialog box: Enter presses the default button, Escape
// sends command 2, the close box sends Close, a click on a button or check box sends its number,
// and picking another list entry sends the list's number with the selection-changed code. Every
// message goes to the procedure, which alone decides what happens.
#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include <cfloat>

#include "platform/dialog.h"
#include "platform/lost_window.h"
#include "platform/platform.h"
#include "platform/system.h"

void (*PlatformDialogFrameHook)(int width, int height) = nullptr;

namespace {
// A face close to the classic dialog font in size; ImGui's built-in font when it is missing.
constexpr const char* DialogFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float DialogFontPixels = 13.0f;
// The window waits this long for an event before it redraws anyway, so hover and focus
// changes show without a busy loop.
constexpr int IdleRedrawMs = 100;

// One modal dialog exists at a time; this is its window. Written by OpenDialogWindow and
// CloseDialogWindow only.
struct DialogWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ImGuiContext* imgui = nullptr;
  bool sdlBackend = false, glBackend = false, videoStarted = false;
  bool listOpen = false;      // a drop-down list shows its entries
  bool closeList = false;     // Enter or Escape asked the open list to fold up
};
DialogWindow Current;

void CloseDialogWindow() {
  DialogWindow& w = Current;
  if (w.glBackend) ImGui_ImplOpenGL2_Shutdown();
  if (w.sdlBackend) ImGui_ImplSDL2_Shutdown();
  if (w.imgui) ImGui::DestroyContext(w.imgui);
  if (w.context) {
    SDL_GL_MakeCurrent(w.window, nullptr);
    SDL_GL_DeleteContext(w.context);
  }
  if (w.window) SDL_DestroyWindow(w.window);
  StopWatchingForLoss();
  if (w.videoStarted) {
    // Nothing the dialog's window did may reach the engine window's event loop.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  Current = DialogWindow{};
}

bool FileExists(const char* path) {
  return SystemIsRegularFile(path);
}

void SetDialogStyle() {
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(0, 0);
  style.WindowRounding = 0;
  style.WindowBorderSize = 0;
  style.FramePadding = ImVec2(4, 1);
  style.FrameRounding = 0;
  style.FrameBorderSize = 1;
  style.PopupBorderSize = 1;
  style.ItemInnerSpacing = ImVec2(5, 0);
  style.Colors[ImGuiCol_WindowBg] = ImVec4(0.83f, 0.82f, 0.78f, 1);
  style.Colors[ImGuiCol_Button] = ImVec4(0.88f, 0.87f, 0.84f, 1);
  style.Colors[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
}

bool OpenDialogWindow(const DialogTemplate& layout) {
  DialogWindow& w = Current;
  if (!PlatformInitVideo()) return false;  // the rasteriser's thread count comes with it
  w.videoStarted = true;
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  int width = int(layout.width * DialogUnitX + 0.5f);
  int height = int(layout.height * DialogUnitY + 0.5f);
  w.window = SDL_CreateWindow(layout.caption, layout.x, layout.y, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!w.window) return false;
  WatchForLoss(w.window);
  w.context = SDL_GL_CreateContext(w.window);
  if (!w.context || SDL_GL_MakeCurrent(w.window, w.context) != 0) return false;
  NoteContext(w.window, w.context);
  FixSizeWhileWindowStands();

  IMGUI_CHECKVERSION();
  w.imgui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the dialog leaves no file behind
  io.LogFilename = nullptr;
  if (FileExists(DialogFontFile)) io.Fonts->AddFontFromFileTTF(DialogFontFile, DialogFontPixels);
  SetDialogStyle();
  w.sdlBackend = ImGui_ImplSDL2_InitForOpenGL(w.window, w.context);
  w.glBackend = w.sdlBackend && ImGui_ImplOpenGL2_Init();
  return w.glBackend;
}

ImVec2 ToPixels(int x, int y) { return ImVec2(x * DialogUnitX, y * DialogUnitY); }

void DrawGroupBox(const DialogControl& control) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  ImVec2 origin = ImGui::GetWindowPos();
  ImVec2 pos = ToPixels(control.x, control.y), size = ToPixels(control.width, control.height);
  float half = ImGui::GetFontSize() * 0.5f;
  ImVec2 topLeft(origin.x + pos.x, origin.y + pos.y + half);
  ImVec2 bottomRight(origin.x + pos.x + size.x, origin.y + pos.y + size.y);
  draw->AddRect(topLeft, bottomRight, ImGui::GetColorU32(ImGuiCol_Border));
  // The caption interrupts the frame's top edge.
  ImVec2 textSize = ImGui::CalcTextSize(control.text);
  ImVec2 textPos(topLeft.x + 6, origin.y + pos.y);
  draw->AddRectFilled(ImVec2(textPos.x - 2, textPos.y),
                      ImVec2(textPos.x + textSize.x + 2, textPos.y + textSize.y),
                      ImGui::GetColorU32(ImGuiCol_WindowBg));
  draw->AddText(textPos, ImGui::GetColorU32(ImGuiCol_Text), control.text);
}

void DrawDropDownList(DialogState* dialog, size_t i, std::vector<uintptr_t>* commands) {
  const DialogControl& control = dialog->layout->controls[i];
  const std::vector<std::string>& items = dialog->items[i];
  int& selected = dialog->selected[i];
  const char* preview = selected >= 0 && selected < int(items.size()) ? items[selected].c_str() : "";
  ImGui::SetNextItemWidth(control.width * DialogUnitX);
  // The template's height covers the field and the dropped list together.
  float listHeight = control.height * DialogUnitY - ImGui::GetFrameHeight();
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, listHeight));
  Current.listOpen = ImGui::BeginCombo("##list", preview);
  if (!Current.listOpen) return;
  if (Current.closeList) {
    ImGui::CloseCurrentPopup();
    Current.closeList = false;
  }
  for (size_t k = 0; k < items.size(); ++k) {
    if (ImGui::Selectable(items[k].c_str(), int(k) == selected) && int(k) != selected) {
      selected = int(k);
      commands->push_back(DialogCommand(control.id, DialogSelectionChanged));
    }
  }
  ImGui::EndCombo();
}

void DrawDefaultButtonFrame() {
  ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 1, min.y - 1), ImVec2(max.x + 1, max.y + 1),
                                      ImGui::GetColorU32(ImGuiCol_Text));
}

// Draws one frame of the dialog and collects the commands the viewer's clicks produced.
void DrawDialogFrame(DialogState* dialog, std::vector<uintptr_t>* commands) {
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  const std::vector<DialogControl>& controls = dialog->layout->controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    const DialogControl& control = controls[i];
    ImVec2 pos = ToPixels(control.x, control.y), size = ToPixels(control.width, control.height);
    ImGui::PushID(int(i));
    ImGui::SetCursorPos(pos);
    switch (control.kind) {
      case DialogControlKind::DefaultButton:
      case DialogControlKind::Button:
        if (ImGui::Button(control.text, size)) commands->push_back(uintptr_t(control.id));
        if (control.kind == DialogControlKind::DefaultButton) DrawDefaultButtonFrame();
        break;
      case DialogControlKind::CheckBox: {
        bool ticked = dialog->ticked[i];
        if (ImGui::Checkbox(control.text, &ticked)) {
          dialog->ticked[i] = ticked;
          commands->push_back(uintptr_t(control.id));
        }
        break;
      }
      case DialogControlKind::DropDownList:
        DrawDropDownList(dialog, i, commands);
        break;
      case DialogControlKind::Text:
        ImGui::TextUnformatted(control.text);
        break;
      case DialogControlKind::CentredText:
        ImGui::SetCursorPosX(pos.x + (size.x - ImGui::CalcTextSize(control.text).x) * 0.5f);
        ImGui::TextUnformatted(control.text);
        break;
      case DialogControlKind::GroupBox:
        DrawGroupBox(control);
        break;
    }
    ImGui::PopID();
  }
  ImGui::End();
  ImGui::Render();

  int width = int(io.DisplaySize.x), height = int(io.DisplaySize.y);
  glViewport(0, 0, width, height);
  const ImVec4& background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  glClearColor(background.x, background.y, background.z, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  if (PlatformDialogFrameHook) PlatformDialogFrameHook(width, height);
  if (!CheckWindowStands()) return;
  SDL_GL_SwapWindow(Current.window);
  FixSizeWhileWindowStands();
}

int DefaultButton(const DialogTemplate& layout) {
  for (const DialogControl& control : layout.controls)
    if (control.kind == DialogControlKind::DefaultButton) return control.id;
  return 0;
}

// What one event does. Keys the dialog answers itself: Enter and Escape, which first fold up an
// open list, as a dropped list takes them before the dialog does.
void HandleEvent(const SDL_Event& e, DialogState* dialog, DialogProc proc) {
  ImGui_ImplSDL2_ProcessEvent(&e);
  switch (e.type) {
    case SDL_QUIT:
      proc(dialog, DialogMessage::Close, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) proc(dialog, DialogMessage::Close, 0, 0);
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode key = e.key.keysym.sym;
      bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
      if (!enter && key != SDLK_ESCAPE) break;
      if (Current.listOpen) {
        Current.closeList = true;
        break;
      }
      int defaultId = DefaultButton(*dialog->layout);
      if (enter && defaultId != 0)
        proc(dialog, DialogMessage::Command, uintptr_t(defaultId), 0);
      else if (!enter)
        proc(dialog, DialogMessage::Command, DialogEscapeCommand, 0);
      break;
    }
    default:
      break;
  }
}
}  // namespace

intptr_t PlatformDialogBox(const DialogTemplate& layout, DialogProc proc) {
  DialogState dialog = CreateDialogState(layout);
  if (!OpenDialogWindow(layout)) {
    CloseDialogWindow();
    return -1;
  }
  dialog.closeWindow = CloseDialogWindow;
  proc(&dialog, DialogMessage::Init, 0, 0);

  std::vector<uintptr_t> commands;
  while (!dialog.ended) {
    // A stop signal or a window destroyed from outside is the close box.
    if (SystemStopSignal() != 0 || !CheckWindowStands()) {
      proc(&dialog, DialogMessage::Close, 0, 0);
      if (dialog.ended) break;
    }
    commands.clear();
    DrawDialogFrame(&dialog, &commands);
    for (uintptr_t command : commands) {
      proc(&dialog, DialogMessage::Command, command, 0);
      if (dialog.ended) break;
    }
    SDL_Event e;
    if (!dialog.ended && SDL_WaitEventTimeout(&e, IdleRedrawMs)) {
      do {
        HandleEvent(e, &dialog, proc);
      } while (!dialog.ended && SDL_PollEvent(&e));
    }
  }
  CloseDialogWindow();  // harmless when EndDialog already took it down
  return dialog.result;
}
