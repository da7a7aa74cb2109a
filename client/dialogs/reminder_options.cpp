// "Reminder Options" (2112): the reminder style, a special chime tone and
// the time the reminders are deferred until, which the time ruler marks and
// picks.
#include <cstdint>

#include "client/core/date_time_text.h"
#include "client/dialogs/note_dialog_frame.h"
#include "client/dialogs/note_options.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/field_checks.h"
#include "foundation/field_text.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

constexpr ULONG kDeferField = 305;
constexpr ULONG kChimeToneField = 346;
// Radio buttons by postType 1 to 5: detailed, summary, chime only,
// private, none.
constexpr ULONG kStyleButtons[] = {342, 343, 344, 345, 341};
// The format word's bit that shows the weekday with a date.
constexpr uint16_t kFormatWithWeekday = 0x0002;

NoteRecord* g_reminderNote = nullptr;

}  // namespace

int FillReminderOptions(HWND dialog, const NoteRecord& note) {
  WinSendMsg(WinWindowFromID(dialog, kChimeToneField), EM_SETTEXTLIMIT, MPFROMSHORT(38), nullptr);
  WinSendMsg(WinWindowFromID(dialog, kDeferField), EM_SETTEXTLIMIT, MPFROMSHORT(32), nullptr);
  const int style = note.postType >= 1 && note.postType <= 4 ? note.postType : 5;
  WinCheckButton(dialog, kStyleButtons[style - 1], 1);
  SetControlText(dialog, kChimeToneField, std::string(FieldText(note.chimeTone)).c_str());
  char text[kTimeTextSize] = {};
  if (note.deferTime > static_cast<uint32_t>(sys::Now())) {
    const int unit = GetTimeGranularityUpTo(note.granularity, note.deferTime);
    FormatTimeText(unit, note.deferTime, ClientContext().dateFormat | kFormatWithWeekday, text);
  }
  SetControlText(dialog, kDeferField, text);
  return 0;
}

int ReadReminderOptions(HWND dialog, int level, NoteRecord* note) {
  int error = 0;
  CheckDeferField(dialog, WinWindowFromID(dialog, kDeferField), ControlText(dialog, kDeferField, 51), kDeferField,
                  FieldCheckModeOfLevel(level), note, &error);
  if (error != 0) return error;
  for (int style = 1; style <= 5; ++style) {
    if (IsChecked(dialog, kStyleButtons[style - 1])) note->postType = static_cast<int16_t>(style);
  }
  SetFieldText(note->chimeTone, ControlText(dialog, kChimeToneField, 40));
  return 0;
}

MRESULT ReminderOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      g_reminderNote = state->editNote ? state->editNote : &state->note;
      FillReminderOptions(dialog, *g_reminderNote);
      OpenNoteDialogFrame(dialog, state, g_reminderNote);
      SetUpNoteTimeRuler(dialog, g_reminderNote, kRulerMarksDefer);
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == 11) {
        // The note changes only when every field reads.
        NoteRecord edited = *g_reminderNote;
        if (ReadReminderOptions(dialog, 1, &edited) == 0) {
          *g_reminderNote = edited;
          WinDismissDlg(dialog, 1);
        }
        return nullptr;
      }
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
