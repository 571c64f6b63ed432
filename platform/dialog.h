// dialog.h — a small modal dialog described by a template, the way the start-up asks for its
// settings.
//
// A template lists controls with positions and sizes in dialog units: a quarter of the dialog
// font's average character width across, an eighth of its height down. A dialog procedure
// receives the dialog's messages and reads and writes the state of its controls; the window only
// draws that state and turns clicks and keys into messages. The state is plain data, so a
// procedure can be driven without any window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class DialogControlKind {
  DefaultButton,  // pressed by Enter as well as by a click
  Button,
  DropDownList,   // a list that drops down below a field showing the selected entry
  CheckBox,       // toggles its own tick, then sends its command
  Text,           // left-aligned static text
  CentredText,    // static text centred in its box
  GroupBox,       // a frame with a caption around other controls
};

struct DialogControl {
  int id;  // the command number the control sends; 0 for controls that send none
  DialogControlKind kind;
  const char* text;
  int x, y;           // dialog units from the client area's top left
  int width, height;  // dialog units; a drop-down list's height includes its open list
};

struct DialogTemplate {
  const char* caption;
  int x, y;           // screen pixels of the window's top left
  int width, height;  // dialog units of the client area
  std::vector<DialogControl> controls;
};

// Pixels per dialog unit for the dialog font (8 point, 6 × 13 pixel base units at 96 dpi).
constexpr float DialogUnitX = 1.5f;
constexpr float DialogUnitY = 1.625f;

enum class DialogMessage {
  Init,     // once, before the window is first drawn
  Command,  // WParam: the control's number, with a notification code in the high 16 bits
  Close,    // the close box or the window manager's close request
};

// The command the dialog sends for the Escape key, as a button numbered 2 would.
constexpr uintptr_t DialogEscapeCommand = 2;
// High 16 bits of a list's command when the viewer picks another entry.
constexpr uintptr_t DialogSelectionChanged = 1;

constexpr uintptr_t DialogCommand(int id, uintptr_t notification) {
  return (notification << 16) | uintptr_t(id & 0xFFFF);
}

// The live state of every control, indexed like the template's controls. Written by the
// procedure (ticks, list entries, selection, end) and by the window (what the viewer clicks).
struct DialogState {
  const DialogTemplate* layout = nullptr;
  std::vector<bool> ticked;                     // check boxes
  std::vector<std::vector<std::string>> items;  // lists: their entries in order
  std::vector<int> selected;                    // lists: the selected entry, -1 for none
  bool ended = false;
  intptr_t result = 0;
  // Set by the window while it exists: EndDialog takes the window down at once, so whatever the
  // procedure does next (even ending the process) happens with the window gone.
  void (*closeWindow)() = nullptr;
};

// A dialog procedure, called for every message; what it returns is not used by the window.
using DialogProc = intptr_t (*)(DialogState* dialog, DialogMessage message, uintptr_t wParam,
                                intptr_t lParam);

// Every control unticked, every list empty and without a selection.
DialogState CreateDialogState(const DialogTemplate& layout);

// The control routines below do nothing (or answer "none") for a number no control carries.
void DialogCheckButton(DialogState* dialog, int id, bool ticked);
bool DialogIsButtonChecked(const DialogState& dialog, int id);
void DialogAddString(DialogState* dialog, int id, const std::string& text);
// Selects the first entry that starts with Prefix; returns its index, or -1 leaving the
// selection as it was.
int DialogSelectPrefix(DialogState* dialog, int id, const std::string& prefix);
int DialogSelectedIndex(const DialogState& dialog, int id);
void EndDialog(DialogState* dialog, intptr_t result);

// Shows the dialog in its own fixed-size window at the template's position and runs it until the
// procedure calls EndDialog. The window is gone, and no event of it is left in the queue, when
// this returns. Returns EndDialog's result, or -1 when the window cannot be created.
intptr_t PlatformDialogBox(const DialogTemplate& layout, DialogProc proc);

// Called after each dialog frame is drawn, before it is shown, with the dialog's GL context
// current and its client size in pixels (screenshots read the frame back here).
extern void (*PlatformDialogFrameHook)(int width, int height);
