// dialog.cpp — the control state of a dialog: what a procedure reads and writes.
#include "platform/dialog.h"

#include <cctype>

namespace {
// Number 0 is refused because several controls may carry it; among equal numbers the first control
// wins.
int ControlIndex(const DialogState& dialog, int id) {
  if (!dialog.layout || id == 0) return -1;
  const std::vector<DialogControl>& controls = dialog.layout->controls;
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].id == id) return int(i);
  return -1;
}

// Lists find their entries without regard to letter case.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  // The casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
  // An empty prefix matches every text.
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower((unsigned char)text[i]) != std::tolower((unsigned char)prefix[i])) return false;
  return true;
}
}  // namespace

DialogState CreateDialogState(const DialogTemplate& layout) {
  DialogState dialog;
  // Only the address is kept, so the template must outlive the state.
  dialog.layout = &layout;
  size_t count = layout.controls.size();
  // One slot per control of whatever kind, so an index from ControlIndex fits all three vectors as
  // long as the template's list does not grow.
  dialog.ticked.assign(count, false);
  dialog.items.assign(count, {});
  dialog.selected.assign(count, -1);
  return dialog;
}

void DialogCheckButton(DialogState* dialog, int id, bool ticked) {
  int i = ControlIndex(*dialog, id);
  if (i >= 0) dialog->ticked[i] = ticked;
}

bool DialogIsButtonChecked(const DialogState& dialog, int id) {
  int i = ControlIndex(dialog, id);
  return i >= 0 && dialog.ticked[i];
}

void DialogAddString(DialogState* dialog, int id, const std::string& text) {
  int i = ControlIndex(*dialog, id);
  if (i >= 0) dialog->items[i].push_back(text);
}

int DialogSelectPrefix(DialogState* dialog, int id, const std::string& prefix) {
  int i = ControlIndex(*dialog, id);
  if (i < 0) return -1;
  const std::vector<std::string>& items = dialog->items[i];
  for (size_t k = 0; k < items.size(); ++k) {
    // With entries "Low" and "High", the prefix "hi" selects and returns 1.
    if (StartsWithIgnoringCase(items[k], prefix)) {
      dialog->selected[i] = int(k);
      return int(k);
    }
  }
  return -1;
}

int DialogSelectedIndex(const DialogState& dialog, int id) {
  int i = ControlIndex(dialog, id);
  // The answer -1 means either an unknown number or a list without a selection.
  return i >= 0 ? dialog.selected[i] : -1;
}

void EndDialog(DialogState* dialog, intptr_t result) {
  dialog->ended = true;
  dialog->result = result;
  if (dialog->closeWindow) {
    // The pointer is cleared before the call, so a second EndDialog replaces the result but does
    // not close again. Without a window, only the result is recorded.
    void (*close)() = dialog->closeWindow;
    dialog->closeWindow = nullptr;
    close();
  }
}
