/*
 * Fills one table of function pointers so that toolkit code can call upward into the views,
 * dialogs and analysis window without including them; the entries do nothing until the toolkit
 * calls through the table.
 */
#include "client/app/dialog_services_setup.h"

#include <string>

#include "client/app/analysis_window.h"
#include "client/app/client_context.h"
#include "client/dialogs/chime_player.h"
#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_state.h"
#include "client/toolkit/dialog_services.h"
#include "client/views/client_views.h"

namespace olm {

namespace {

// The text handed out lives until the next call for the same field.
const char* LastNoteText(NoteTextField field) {
  // Each field has its own slot, so texts of two different fields can be held at once. The enum
  // value is used unchecked as the index and must stay within 0 to 3.
  static std::string texts[4];
  const int index = static_cast<int>(field);
  texts[index] = RememberedNoteText(index);
  return texts[index].c_str();
}

}  // namespace

void RegisterClientDialogServices() {
  DialogServices s;
  s.sendDateAnalysis = &SendDateAnalysis;
  s.showDateAnalysis = &SetAnalysisVisible;
  s.setGlyphLabels = [](HWND dialog) { SetGlyphLabels(dialog); };
  s.isSummaryNoteCursored = &IsSummaryNoteCursored;
  s.clipboardHasNote = &ClipboardHasNote;
  s.setTimeRuleMarks = [](HWND dialog, LONG rulerId, uint32_t start, uint32_t end) {
    SetTimeRuleMarks(dialog, rulerId, start, end);
  };
  s.setupTimeRule = &SetupTimeRule;
  s.setTimeRuleMode = &SetTimeRuleMode;
  s.setTimeRuleMarksFromNote = &SetTimeRuleMarksFromNote;
  s.calendarMonth = &GetCalendarMonth;
  s.calendarFormat = &GetCalendarFormat;
  s.playTune = [](const char* tune) { PlayTune(tune); };
  // The table's signature has no third argument; it is fixed at 1 here.
  s.openDialDialog = [](HWND owner, const char* text, ClientState* state) {
    return OpenDialDialog(owner, text, 1, state);
  };
  s.lastNoteText = &LastNoteText;
  s.storeContextRecord = &StoreContextRecord;
  s.applyContextSettings = [] { ApplyContextSettings(5); };
  s.checkDateRollover = [] { CheckDateRollover(5); };
  // Handed over only after every assignment above, so no entry set here is still missing.
  SetDialogServices(s);
}

}  // namespace olm
