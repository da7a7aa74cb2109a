// What the dialog frame, the date, time and number fields, the assist keys
// and the dialogs need of modules above the toolkit: the date analysis
// window, the summary pane and the clipboard, the time rulers and the glyph
// buttons of the dialogs, the floating calendar, the chime player, the
// dialer, the texts of the last note entered, and the client's context.
//
// Those modules live above the toolkit, so the program registers their
// calls here when it starts (it links them all). A call that nobody
// registered is skipped: actions do nothing, questions answer false, 0 or
// an empty text. Window thread only.
#ifndef CLIENT_TOOLKIT_DIALOG_SERVICES_H_
#define CLIENT_TOOLKIT_DIALOG_SERVICES_H_

#include <cstddef>
#include <cstdint>

#include "client/toolkit/client_state.h"
#include "client/toolkit/date_analysis.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// Which text of the last note entered: who, what, where, comment.
enum class NoteTextField { kWho = 0, kWhat = 1, kWhere = 2, kComment = 3 };

struct DialogServices {
  // The date analysis window: shows a reading; shows or hides the window.
  void (*sendDateAnalysis)(const DateAnalysis& record) = nullptr;
  void (*showDateAnalysis)(bool show) = nullptr;

  // The glyph labels of the key buttons (ids 71 to 92, 107 to 109).
  void (*setGlyphLabels)(HWND dialog) = nullptr;
  // True when the summary pane has a cursored note; when the clipboard
  // holds a note.
  bool (*isSummaryNoteCursored)() = nullptr;
  bool (*clipboardHasNote)(HAB hab) = nullptr;
  // A dialog's time ruler (ruler id -1: 55): its range, format word,
  // colour area and step; which times of a note it marks; its marks from
  // the note.
  int (*setupTimeRule)(HWND dialog, LONG rulerId, uint32_t start, uint32_t end, uint16_t format, int colorArea,
                       uint16_t step) = nullptr;
  int (*setTimeRuleMode)(HWND dialog, LONG rulerId, uint16_t markFlags) = nullptr;
  void (*setTimeRuleMarksFromNote)(HWND dialog, LONG rulerId, const NoteRecord* note) = nullptr;
  // Marks of a dialog's time ruler (ruler id -1: 55); a mark of -1 stays.
  void (*setTimeRuleMarks)(HWND dialog, LONG rulerId, uint32_t start, uint32_t end) = nullptr;

  // The floating calendar's month (a month start) and its format word.
  uint32_t (*calendarMonth)() = nullptr;
  uint16_t (*calendarFormat)() = nullptr;

  // Plays a tune on the calling thread and returns when it has played.
  void (*playTune)(const char* tune) = nullptr;
  // The dial dialog on a text of numbers separated by tabs.
  int (*openDialDialog)(HWND owner, const char* text, ClientState* state) = nullptr;
  // The texts of the last note entered (the Default of the text fields).
  const char* (*lastNoteText)(NoteTextField field) = nullptr;

  // The client's context copy sent whole to the service (SetContext, 19):
  // 0 or the failure. Its settings applied to the interactive client.
  int (*storeContextRecord)() = nullptr;
  void (*applyContextSettings)() = nullptr;
  // The client's check for a change of date (after the clock was set).
  void (*checkDateRollover)() = nullptr;
};

// Replaces the registered services (a copy is kept).
void SetDialogServices(const DialogServices& services);
const DialogServices& GetDialogServices();

}  // namespace olm

#endif  // CLIENT_TOOLKIT_DIALOG_SERVICES_H_
