/*
 * Removes "~" marks from control texts by reading, changing and rewriting them. The option is
 * checked only for whole dialogs; a direct call for one control strips it regardless.
 */
#include "client/toolkit/mnemonics.h"

#include <atomic>
#include <string>

#include "client/core/text_chars.h"

namespace olm {
namespace {

// Set from the context settings, which may arrive on the background thread.
std::atomic<bool> g_keepMnemonics{false};

}  // namespace

void StripControlMnemonic(HWND dialog, ULONG id) {
  const HWND control = WinWindowFromID(dialog, id);
  if (!control) return;
  // Room for 100 characters and the terminator.
  char text[101] = {};
  WinQueryWindowText(control, sizeof text, text);
  std::string s = text;
  // Returning here also leaves longer texts without a mark uncut.
  if (s.find('~') == std::string::npos) return;
  RemoveChar(&s, '~');
  WinSetWindowText(control, s.c_str());
}

void StripDialogMnemonics(HWND dialog) {
  if (g_keepMnemonics) return;
  for (ULONG id : {11, 1, 45, 12, 2, 44, 14, 81}) StripControlMnemonic(dialog, id);
}

void SetKeepMnemonics(bool keep) { g_keepMnemonics = keep; }
bool IsKeepMnemonics() { return g_keepMnemonics; }

}  // namespace olm
