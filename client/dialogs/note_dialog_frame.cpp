#include "client/dialogs/note_dialog_frame.h"

#include <string>

#include "client/toolkit/context_copy.h"
#include "client/toolkit/message_boxes.h"

namespace olm {

std::string ControlText(HWND dialog, ULONG id, size_t size) {
  const HWND control = WinWindowFromID(dialog, id);
  if (!control) return std::string();
  std::string text(size, '\0');
  const LONG n = WinQueryWindowText(control, static_cast<LONG>(size), text.data());
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void SetControlText(HWND dialog, ULONG id, const char* text) {
  if (const HWND control = WinWindowFromID(dialog, id)) WinSetWindowText(control, text);
}

bool MemoServiceAvailable(HWND dialog) {
  if (static_cast<int16_t>(ClientContext().serviceLevel) >= 105) return true;
  ShowErrorMessage(WinQueryAnchorBlock(dialog), dialog, 0, -509, nullptr);
  return false;
}

}  // namespace olm
