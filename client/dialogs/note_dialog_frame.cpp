/*
 * Sets up the time ruler of a note dialog, moves text in and out of its controls and checks
 * whether the memo service may be used. The functions keep no state: they work on the dialog they
 * are given and ask for the client context on each call.
 */
#include "client/dialogs/note_dialog_frame.h"

#include <string>

#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/message_boxes.h"
#include "client/views/client_views.h"

namespace olm {
namespace {

constexpr LONG kTimeRuler = 55;
constexpr uint16_t kContextNoTimeRuler = 0x0040;  // of the context's second flag word
constexpr uint16_t kRulerStepSeconds = 300;

}  // namespace

// The bit is a negative one: flags2 of 0x0041 has it set and means no ruler, 0x0001 means a ruler.
bool TimeRulerWanted() { return (ClientContext().flags2 & kContextNoTimeRuler) == 0; }

void SetUpNoteTimeRuler(HWND dialog, const NoteRecord* note, uint16_t markFlags) {
  const HWND ruler = WinWindowFromID(dialog, kTimeRuler);
  if (!ruler) return;
  SetTimeRuleMode(dialog, kTimeRuler, markFlags);
  if (!TimeRulerWanted()) {
    SetControlState(dialog, 0, kTimeRuler);
    return;
  }
  const ContextRecord context = ClientContext();
  // With SWP_ZORDER alone the zeros for place and size are ignored; the ruler only moves behind
  // its siblings.
  WinSetWindowPos(ruler, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
  SetupTimeRule(dialog, kTimeRuler, context.workdayStart, context.workdayEnd, context.dateFormat, -1,
                kRulerStepSeconds);
  SetTimeRuleMarksFromNote(dialog, kTimeRuler, note);
}

std::string ControlText(HWND dialog, ULONG id, size_t size) {
  const HWND control = WinWindowFromID(dialog, id);
  if (!control) return std::string();
  std::string text(size, '\0');
  // size includes the terminating zero, so a size of 10 yields at most 9 characters.
  const LONG n = WinQueryWindowText(control, static_cast<LONG>(size), text.data());
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void SetControlText(HWND dialog, ULONG id, const char* text) {
  if (const HWND control = WinWindowFromID(dialog, id)) WinSetWindowText(control, text);
}

bool MemoServiceAvailable(HWND dialog) {
  // Compared as a signed number: a level of 0xFFFF counts as -1 and is refused, where unsigned it
  // would pass.
  if (static_cast<int16_t>(ClientContext().serviceLevel) >= 105) return true;
  ShowErrorMessage(WinQueryAnchorBlock(dialog), dialog, 0, -509, nullptr);
  return false;
}

}  // namespace olm
