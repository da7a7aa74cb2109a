// "Print Calendar" (2504): a week, a month or five weeks of calendar pages.
#include <cstring>

#include "client/dialogs/print_dialogs.h"
#include "client/dialogs/print_file.h"
#include "client/dialogs/print_layouts.h"
#include "client/dialogs/print_options.h"
#include "client/dialogs/print_period.h"
#include "client/dialogs/setup_dialog_support.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/message_boxes.h"
#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

constexpr uint16_t kContextPrintingAvailable = 0x0008;  // context flags
constexpr uint16_t kContextTextOnlyPrinter = 0x0020;    // context flags2
// Less than this after its start, a period prints as a week.
constexpr uint32_t kWeekishSpan = 612000;
// Five weeks: from a Sunday, whole weeks until 34 days are covered.
constexpr uint32_t kFiveWeeksSpan = 2937600;

// These values go into the options' `kind`. When the dialog is filled, 2 means a week outright,
// while 3 only keeps a short span from being read as a week; the note's times decide the rest.
constexpr uint16_t kPeriodWeek = 2;
constexpr uint16_t kPeriodMonth = 3;
constexpr uint16_t kPeriodFiveWeeks = 4;

// Links the dialog's callbacks for one run: Init fills it, the field check and Accept read through
// it, and EndDialog puts the caller's note pointer back. The pointers lead into the ClientState
// and own nothing. A null `note` means Init stopped early, and OK then just dismisses with 0.
struct CalendarDialogState {
  ClientState* state = nullptr;
  PrintOptionsRecord* options = nullptr;
  NoteRecord* note = nullptr;
  std::vector<uint8_t>* header = nullptr;
  NoteRecord* callerEditNote = nullptr;
  // The destination the job came with. Reading the radios can only give printer, clipboard or
  // file, so a printer object job has to be recognized by this copy and not by the record read
  // back.
  uint16_t destination = 0;
};
// There is one instance, so only one Print Calendar dialog can run at a time.
CalendarDialogState g_calendar;

// Works on copies because the field check is handed a writable note; a check during typing must
// not change the job. Answers 0 when the dialog has nothing to edit.
int CheckCalendarFields(HWND dialog, ClientState*) {
  if (!g_calendar.options || !g_calendar.note) return 0;
  PrintOptionsRecord options = *g_calendar.options;
  NoteRecord note = *g_calendar.note;
  return ReadPrintCalendar(dialog, kCheckOnly, &options, &note, nullptr);
}

void EndDialog(HWND dialog, ULONG result) {
  if (g_calendar.state) g_calendar.state->editNote = g_calendar.callerEditNote;
  WinDismissDlg(dialog, result);
}

// Any failure returns before EndDialog, so the dialog stays open with the focus on something the
// user can correct. The process-wide options are written only after every check has passed.
void Accept(HWND dialog) {
  if (ReadPrintCalendar(dialog, kCheckAndReport, g_calendar.options, g_calendar.note, g_calendar.header) != 0) return;
  PrintOptions o = DecodePrintOptions(*g_calendar.options);
  if (o.destination == kPrintToFile) {
    std::string absolute;
    const int rc = CheckPrintFile(o.fileName, kPrintTextSize - 1, &absolute);
    if (rc != 0) {
      ShowErrorMessage(WinQueryAnchorBlock(dialog), dialog, 0, rc, nullptr);
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, kPrintFileNameField));
      return;
    }
    // The full path replaces the typed name, so the job no longer depends on the current
    // directory.
    o.fileName = absolute;
  }
  if (g_calendar.note->type & 0x0100) g_calendar.note->generalFlags &= static_cast<uint16_t>(~0x0010);
  EncodePrintOptions(o, g_calendar.options);
  // Saved: everything but the calendar's style, and the own file name when
  // the job went to a printer object.
  const PrintOptions before = DecodePrintOptions(ProcessPrintOptions());
  // `before` has to be decoded ahead of the encoding below, which overwrites the very record it
  // came from. Working on a second copy leaves the job's own style and file name as they were
  // read.
  PrintOptions saved = o;
  saved.style = before.style;
  if (g_calendar.destination == kPrintToPrinterObject) saved.fileName = before.fileName;
  EncodePrintOptions(saved, &ProcessPrintOptions());
  EndDialog(dialog, 1);
}

// The order matters: the destination is remembered before the controls are set up, and the radios
// are filled before EnablePrintFileName looks at them.
void Init(HWND dialog, ClientState* state) {
  g_calendar = CalendarDialogState{};
  g_calendar.state = state;
  if (!state || !state->editNote || !state->printOptions) return;
  g_calendar.callerEditNote = state->editNote;
  g_calendar.options = state->printOptions;
  g_calendar.note = state->editNote;
  // An item that is not empty makes ReadPrintCalendar take the file name from the header and not
  // from the field.
  g_calendar.header = &state->memoItem;
  g_calendar.destination = DecodePrintOptions(*g_calendar.options).destination;
  EnablePrintCalendarControls(dialog, g_calendar.destination);
  state->dateFieldId = kPrintStartField;
  FillPrintCalendar(dialog, *g_calendar.options, g_calendar.note, *g_calendar.header);
  EnablePrintFileName(dialog);
  DialogFrameOptions frame;
  frame.checkFields = &CheckCalendarFields;
  OpenDialogFrame(dialog, state, frame);
  state->editNote = g_calendar.note;
  state->rulerNote = g_calendar.note;
  RegisterDialog(dialog, state);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, kPrintStartField));
}

}  // namespace

// Widens the note's start to a whole period and sets an inclusive end. A week runs from its first
// second to 604799 seconds later. Five weeks step on by weeks until 34 days are covered, which
// takes 35 days, so the duration is 3023999.
void CalendarPeriod(int period, NoteRecord* note) {
  const int unit = period == kPeriodMonth ? kUnitMonth : kUnitWeek;
  // A span of one second puts the target just past the start, so the stepping ends after exactly
  // one week or month.
  const uint32_t span = period == kPeriodFiveWeeks ? kFiveWeeksSpan : 1;
  const uint32_t start = TruncateToUnit(unit, note->startTime);
  const uint32_t next = StepTimeForward(unit, start, start + span);
  note->startTime = start;
  // One second before the next period, so that neighbouring periods do not overlap.
  note->endTime = next - 1;
  note->duration = note->endTime - start;
  note->granularity = static_cast<int16_t>(unit);
}

// Takes the destination as an argument and runs before the fields are filled, since it also sets
// their length limits.
void EnablePrintCalendarControls(HWND dialog, uint16_t destination) {
  const ContextRecord context = ClientContext();
  if (destination == kPrintToPrinterObject) {
    SetControlState(dialog, 1, kPrintClipboardRadio);
    SetControlState(dialog, 1, kPrintFileRadio);
    SetControlState(dialog, 1, kPrintFileNameField);
    SetControlState(dialog, 2, kPrintPrinterLine);
  } else {
    SetControlState(dialog, 0, kPrintPrinterLine);
    if (!(context.flags & kContextPrintingAvailable)) SetControlState(dialog, 1, kPrintPrinterRadio);
    // Job properties need a printer that does more than text, so either condition hides the check
    // box.
    if (!(context.flags & kContextPrintingAvailable) || (context.flags2 & kContextTextOnlyPrinter)) {
      SetControlState(dialog, 0, kPrintJobPropertiesCheck);
    }
  }
  SetDialogItemLimit(dialog, kPrintTitleField, kPrintTitleLimit);
  SetDialogItemLimit(dialog, kPrintStartField, 50);
  // Four characters allow at most 9999, which fits the 16-bit `periods` the number is later cast
  // to.
  SetDialogItemLimit(dialog, kPrintNumberField, 4);
  SetDialogItemLimit(dialog, kPrintFileNameField,
                     destination == kPrintToPrinterObject ? kPrintHeaderLimit : kPrintFileNameLimit);
  MarkFileNameField(dialog, kPrintFileNameField);
}

// Changes the note as well as the dialog: its granularity becomes a day so that the start shows as
// a full date. CalendarPeriod sets the final unit when the dialog is accepted.
void FillPrintCalendar(HWND dialog, const PrintOptionsRecord& record, NoteRecord* note,
                       const std::vector<uint8_t>& header) {
  const PrintOptions o = DecodePrintOptions(record);
  note->granularity = kUnitDay;
  ShowTimeInField(WinWindowFromID(dialog, kPrintStartField), kUnitDay, note->startTime, ClientContext().dateFormat);
  // The validity test comes first, so the granularity is only asked of a real time.
  const bool monthStart = IsValidTime(note->startTime) && GetTimeGranularity(note->startTime) >= kUnitMonth;
  // A span decides only when the kind is not a month. An accepted week has 604799 seconds between
  // start and end, below 612000, and shows as a week again; five weeks with 3023999 do not.
  const bool week = o.kind == kPeriodWeek ||
                    (o.kind != kPeriodMonth && note->endTime > note->startTime &&
                     note->endTime - note->startTime < kWeekishSpan);
  ULONG period = kCalendarFiveWeeksRadio;
  if (week) {
    period = kCalendarWeekRadio;
  } else if (monthStart) {
    period = kCalendarMonthRadio;
  }
  SetChecked(dialog, period, true);
  // The default title shows as an empty field, and ReadPrintCalendar turns an empty field back
  // into the default.
  WinSetDlgItemText(dialog, kPrintTitleField, o.title == kDefaultPrintTitle ? "" : o.title.c_str());
  // Bit 0x0100 stands for a week that starts on Monday and 0x0200 adds the weekend. Monday to
  // Friday is therefore 0x0100 alone, Monday to Sunday 0x0300, and any other value shows as Sunday
  // to Saturday.
  const uint16_t layout = o.flags & 0x0300;
  SetChecked(dialog,
             layout == 0x0300   ? kCalendarMondayToSunday
             : layout == 0x0100 ? kCalendarMondayToFriday
                                : kCalendarSundayToSaturday,
             true);
  const ULONG destination = (o.destination == kPrintToPrinter || o.destination == kPrintToPrinterObject)
                                ? kPrintPrinterRadio
                                : o.destination == kPrintToClipboard ? kPrintClipboardRadio : kPrintFileRadio;
  SetChecked(dialog, destination, true);
  // The flag is inverted: it is set when the box is not checked.
  SetChecked(dialog, kPrintJobPropertiesCheck, !(o.flags & 0x0010));
  if (o.destination == kPrintToPrinterObject) {
    WinSetDlgItemText(dialog, kPrintPrinterLine, PrintHeaderText(header).c_str());
  } else {
    WinSetDlgItemText(dialog, kPrintFileNameField, o.fileName.c_str());
  }
  SetChecked(dialog, kCalendarBlankCheck, o.contents & 0x0200);
  WinSetDlgItemText(dialog, kPrintNumberField, o.periods ? std::to_string(o.periods).c_str() : "");
}

// Returns 0 or the first error. The record is encoded last, so an error leaves it untouched.
// Decoding it first carries over the options that have no control here.
int ReadPrintCalendar(HWND dialog, int mode, PrintOptionsRecord* record, NoteRecord* note,
                      std::vector<uint8_t>* header) {
  PrintOptions o = DecodePrintOptions(*record);
  int error = 0;
  const HWND date = WinWindowFromID(dialog, kPrintStartField);
  CheckStartField(dialog, date, FieldWindowText(date), kPrintStartField, mode, note, &error);
  if (error != 0) return error;
  int32_t periods = o.periods;
  if (!ReadNumberItem(dialog, kPrintNumberField, mode, &periods, &error)) return error;
  // Only the date and the number can fail, so a mere check is finished here, before the period is
  // computed.
  if (mode == kCheckOnly) return 0;
  o.periods = static_cast<uint16_t>(periods);
  const std::string title = DialogItemText(dialog, kPrintTitleField, kPrintTextSize - 1);
  o.title = title.empty() ? kDefaultPrintTitle : title;
  o.kind = IsChecked(dialog, kCalendarMonthRadio)  ? kPeriodMonth
           : IsChecked(dialog, kCalendarWeekRadio) ? kPeriodWeek
                                                   : kPeriodFiveWeeks;
  // Has to follow the start field's check, because the period is computed from the note's start.
  CalendarPeriod(o.kind, note);
  SetFlag(&o.flags, 0x0100, !IsChecked(dialog, kCalendarSundayToSaturday));
  SetFlag(&o.flags, 0x0200, IsChecked(dialog, kCalendarMondayToSunday));
  // With no radio checked the destination keeps its old value.
  if (IsChecked(dialog, kPrintPrinterRadio)) {
    o.destination = kPrintToPrinter;
  } else if (IsChecked(dialog, kPrintClipboardRadio)) {
    o.destination = kPrintToClipboard;
  } else if (IsChecked(dialog, kPrintFileRadio)) {
    o.destination = kPrintToFile;
  }
  SetFlag(&o.flags, 0x0010, !IsChecked(dialog, kPrintJobPropertiesCheck));
  SetFlag(&o.contents, 0x0200, IsChecked(dialog, kCalendarBlankCheck));
  if (header && !header->empty()) {
    const std::string text = PrintHeaderText(*header);
    // A header text over the limit gives an empty name and is not cut, as a shortened one could
    // name something else.
    o.fileName = text.size() <= kPrintFileNameLimit ? text : "";
  } else {
    o.fileName = DialogItemText(dialog, kPrintFileNameField, kPrintTextSize - 1);
  }
  EncodePrintOptions(o, record);
  return 0;
}

// Depends on the radios, so it runs after they are filled and again on each click on one of them.
// A printer object's job never gets an editable file name.
void EnablePrintFileName(HWND dialog) {
  const ContextRecord context = ClientContext();
  const bool file = IsChecked(dialog, kPrintFileRadio) && g_calendar.destination != kPrintToPrinterObject;
  const bool printer = IsChecked(dialog, kPrintPrinterRadio) && (context.flags & kContextPrintingAvailable) &&
                       !(context.flags2 & kContextTextOnlyPrinter);
  for (ULONG id : {kPrintFileNameField, kPrintFileNameLabel}) {
    if (HWND w = WinWindowFromID(dialog, id)) WinEnableWindow(w, file);
  }
  if (HWND w = WinWindowFromID(dialog, kPrintJobPropertiesCheck)) WinEnableWindow(w, printer);
}

MRESULT PrintCalendarDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      Init(dialog, static_cast<ClientState*>(PVOIDFROMMP(mp2)));
      return MRFROMSHORT(FALSE);
    case WM_CONTROL: {
      const ULONG id = SHORT1FROMMP(mp1);
      const USHORT code = SHORT2FROMMP(mp1);
      // The second of two quick clicks arrives as a double click and has to update the controls
      // too.
      if ((code == BN_CLICKED || code == BN_DBLCLICKED) &&
          (id == kPrintFileRadio || id == kPrintPrinterRadio || id == kPrintClipboardRadio)) {
        EnablePrintFileName(dialog);
      }
      break;
    }
    case WM_COMMAND: {
      const ULONG command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        if (g_calendar.note) {
          Accept(dialog);
        } else {
          WinDismissDlg(dialog, 0);
        }
        return nullptr;
      }
      if (command == DID_CANCEL || command == 12) {
        EndDialog(dialog, 0);
        return nullptr;
      }
      // The layout dialog works on the same ClientState, so this dialog's note and registration
      // are put in force again once it returns.
      if (command == kPrintLayoutButton && g_calendar.state) {
        RunPrintLayoutDialog(dialog, g_calendar.state);
        g_calendar.state->editNote = g_calendar.note;
        RegisterDialog(dialog, g_calendar.state);
        return nullptr;
      }
      break;
    }
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
