// "Print", "Print Period" and "Print Floating Notes": one procedure that
// shapes a template to the print kind.
#include <algorithm>
#include <cstring>

#include "client/core/period_normalize.h"
#include "client/dialogs/note_options.h"
#include "client/dialogs/print_dialogs.h"
#include "client/dialogs/print_file.h"
#include "client/dialogs/print_jobs.h"
#include "client/dialogs/print_layouts.h"
#include "client/dialogs/print_options.h"
#include "client/dialogs/print_period.h"
#include "client/dialogs/setup_dialog_support.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/dialog_services.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/string_loading.h"
#include "foundation/item_record.h"
#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

constexpr uint16_t kContextPrintingAvailable = 0x0008;  // context flags
constexpr uint16_t kContextTextOnlyPrinter = 0x0020;    // context flags2
constexpr uint16_t kContextNoTimeRuler = 0x0040;        // context flags2
constexpr uint16_t kTimeOfDayShow = 0x0800;             // time format: the time of day alone
// The fields show whole minutes, so the latest time they can show is 23:59, or 86340 seconds.
constexpr uint32_t kLastMinuteOfDay = 86400 - 60;
constexpr uint32_t kLastSecondOfDay = 86400 - 1;

// What the dialog keeps from its start, to put back or compare at the end.
struct PrintDialogState {
  ClientState* state = nullptr;
  PrintOptionsRecord* options = nullptr;
  NoteRecord* note = nullptr;
  std::vector<uint8_t>* header = nullptr;
  NoteRecord* callerEditNote = nullptr;
  int kind = 0;
  // Accept puts this back before the final reading, except for kind 4.
  int16_t granularity = 0;
  // The status the note came with. The radios overwrite it during reading, and Accept restores it
  // when their choice is not a filter.
  int16_t status = 0;
  // The note's own spare values. While the dialog is open the note's two fields hold the block
  // times, and EndDialog writes these back on OK and Cancel alike.
  uint32_t spareA = 0;
  uint32_t spareB = 0;
  // The destination before the radios were read; they cannot give back a printer object.
  uint16_t destination = 0;
};
// Shared by all the functions below, so one print dialog can run at a time. Init saves the note's
// values here and borrows its fields, Accept turns the dialog into options, and EndDialog restores
// what was borrowed. A null `note` means there is nothing to edit, and the closing commands then
// only dismiss.
PrintDialogState g_print;

std::string Text(HWND dialog, ULONG id, size_t limit) { return DialogItemText(dialog, id, limit); }

// A control may be absent from the dialog or hidden by SetupPrintDialog; both count as not shown,
// and ReadPrintDialog then leaves the value behind it alone.
bool Shown(HWND dialog, ULONG id) {
  const HWND w = WinWindowFromID(dialog, id);
  return w != 0 && WinIsWindowVisible(w);
}

// The start field's id by kind: 537 day, 536 week, 535 month, else 533.
ULONG StartFieldFor(int kind) {
  switch (kind) {
    case 1: return kPrintDayField;
    case 2: return kPrintWeekField;
    case 3: return kPrintMonthField;
    default: return kPrintStartField;
  }
}

// The start field, whichever id the kind gave it.
HWND StartField(HWND dialog) {
  // SetupPrintDialog gives the field another id for kinds 1 to 3, so a lookup by kPrintStartField
  // alone would find nothing there.
  for (ULONG id : {kPrintStartField, kPrintMonthField, kPrintWeekField, kPrintDayField}) {
    if (HWND w = WinWindowFromID(dialog, id)) return w;
  }
  return 0;
}

// The id of the first of three consecutive radios: base, base + 1 and base + 2. The result is the
// to-do set when the dialog has no floating radios, whether or not those exist.
ULONG RadioBase(HWND dialog) {
  return WinWindowFromID(dialog, kPrintFloatingRadios) ? kPrintFloatingRadios : kPrintToDoRadios;
}

// A string that cannot be loaded, or is empty, leaves the label the dialog already has.
void SetLabel(HWND dialog, ULONG id, int32_t stringId) {
  const char* text = LoadStringById(WinQueryAnchorBlock(dialog), stringId);
  if (text && *text) WinSetDlgItemText(dialog, id, text);
}

// A time of day (seconds, or already a full time) as the field shows it.
void ShowTimeOfDay(HWND dialog, ULONG id, uint32_t t, uint16_t fmt) {
  // Seconds are moved onto the first valid day, because the field shows full times: 32400 becomes
  // 09:00 of that day. A value of 86400 is held at 23:59 and does not run over into the next day.
  const uint32_t shown = IsValidTime(t) ? t : kFirstValidTime + std::min(t, kLastMinuteOfDay);
  ShowTimeInField(WinWindowFromID(dialog, id), kUnitMinute, shown, fmt | kTimeOfDayShow);
}

// A stored time of day: the seconds since the start of its day.
uint32_t SecondsOfDay(uint32_t t) {
  // A value too small to be a valid time is taken as seconds of the day already, so converting
  // twice does no harm.
  if (!IsValidTime(t)) return t;
  return TimeDifference(t, TruncateToUnit(kUnitDay, t));
}

// Checks every date, time and number field in mode 3 on a copy of the
// note: the first error. The assist keys and ruler picks wait on it.
int CheckPrintFields(HWND dialog, ClientState*) {
  if (!g_print.options || !g_print.note) return 0;
  PrintOptionsRecord options = *g_print.options;
  NoteRecord note = *g_print.note;
  std::vector<uint8_t> header = g_print.header ? *g_print.header : std::vector<uint8_t>{};
  return ReadPrintDialog(dialog, kCheckOnly, g_print.kind, &options, &note, &header);
}

// Ends the dialog for OK and Cancel. Since the note's spare values are put back here, Accept has
// to copy the block times into the options before it calls this.
void EndDialog(HWND dialog, ULONG result) {
  if (g_print.note) {
    g_print.note->spareA = g_print.spareA;
    g_print.note->spareB = g_print.spareB;
  }
  if (g_print.state) g_print.state->editNote = g_print.callerEditNote;
  WinDismissDlg(dialog, result);
}

// Reads the fields for good, checks the file, completes the note and options, saves the options
// for the process and closes. A bad field or file name returns early and leaves the dialog open.
void Accept(HWND dialog) {
  NoteRecord* note = g_print.note;
  PrintOptionsRecord* record = g_print.options;
  // The reading begins with the unit the note came with, whatever happened to it while the dialog
  // was open. Kind 4 keeps its current unit, since NormalizePeriod works from it.
  if (g_print.kind != 4) note->granularity = g_print.granularity;
  if (ReadPrintDialog(dialog, kCheckAndReport, g_print.kind, record, note, g_print.header) != 0) return;
  PrintOptions o = DecodePrintOptions(*record);
  const HAB hab = WinQueryAnchorBlock(dialog);
  if (o.destination == kPrintToFile) {
    std::string absolute;
    const int rc = CheckPrintFile(o.fileName, kPrintTextSize - 1, &absolute);
    if (rc != 0) {
      ShowErrorMessage(hab, dialog, 0, rc, nullptr);
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, kPrintFileNameField));
      return;
    }
    // The printing program runs in a directory of its own.
    o.fileName = absolute;
  }
  // The block times are still in the note's spare fields as times of the first valid day; the
  // options hold plain seconds. A start of 09:00 is stored as 32400.
  if (o.style == 1) {
    o.blockFrom = SecondsOfDay(note->spareA);
    o.blockUntil = SecondsOfDay(note->spareB);
    o.flags |= 0x0080;
  }
  // ReadPrintDialog has set the status from the radios: -9 for the second, 9 for the third, 0 for
  // the first. The first two mark the note with 0x8000 and keep the status as a filter. Otherwise
  // the mark is cleared and the original status returns, as it does for every other kind.
  if ((g_print.kind == 7 || g_print.kind == 12) && note->status != 0 && note->status != 1) {
    note->generalFlags |= 0x8000;
  } else {
    note->generalFlags &= static_cast<uint16_t>(~0x8000);
    note->status = g_print.status;
  }
  if (note->type & 0x0100) note->generalFlags &= static_cast<uint16_t>(~0x0010);
  EncodePrintOptions(o, record);
  // The saved options keep their own file name when the job went to a
  // printer object (its name field held the printer, not a file).
  PrintOptions saved = o;
  if (g_print.destination == kPrintToPrinterObject) saved.fileName = DecodePrintOptions(ProcessPrintOptions()).fileName;
  // Comes after the line above, which still reads the old file name out of the same record.
  EncodePrintOptions(saved, &ProcessPrintOptions());
  EndDialog(dialog, 1);
}

// Saves the note's values first, then borrows its fields, then shapes the controls, fills them and
// opens the frame. The later steps depend on the earlier ones, so the order has to stay.
void Init(HWND dialog, ClientState* state) {
  g_print = PrintDialogState{};
  g_print.state = state;
  // Leaves `note` null, which makes the closing commands dismiss the dialog without touching any
  // note.
  if (!state || !state->editNote || !state->printOptions) return;
  g_print.callerEditNote = state->editNote;
  g_print.options = state->printOptions;
  g_print.note = state->editNote;
  g_print.header = &state->memoItem;
  const PrintOptions o = DecodePrintOptions(*g_print.options);
  NoteRecord* note = g_print.note;
  g_print.kind = o.kind;
  g_print.granularity = note->granularity;
  g_print.status = note->status;
  g_print.spareA = note->spareA;
  g_print.spareB = note->spareB;
  g_print.destination = o.destination;
  // The block times as the time-of-day fields keep them: a time of the
  // first valid day.
  note->spareA = kFirstValidTime + std::min(o.blockFrom, kLastSecondOfDay);
  // The limit of 86399 keeps the time inside the first day. Without it 86400 would become midnight
  // of the next day, and SecondsOfDay would turn that into 0.
  note->spareB = kFirstValidTime + std::min(o.blockUntil, kLastSecondOfDay);

  // Has to precede the filling, as it changes the start field's id. For kind 8 it also reads
  // g_print.note, which is therefore set above.
  SetupPrintDialog(dialog, g_print.kind, o.destination);
  // The same id SetupPrintDialog has just given the field.
  state->dateFieldId = StartFieldFor(g_print.kind);
  FillPrintDialog(dialog, *g_print.options, *note, g_print.kind, *g_print.header);
  DialogFrameOptions frame;
  frame.checkFields = &CheckPrintFields;
  OpenDialogFrame(dialog, state, frame);
  state->editNote = note;
  state->rulerNote = note;
  const ContextRecord context = ClientContext();
  // The ruler call is optional: the service may not be set, and the context may rule out a time
  // ruler.
  if (const auto& s = GetDialogServices(); s.setTimeRuleMode && !(context.flags2 & kContextNoTimeRuler)) {
    s.setTimeRuleMode(dialog, kPrintTimeRuler, 0xC3);
  }
  SetUpOfficeHoursRuler(dialog, context, note, false);
  // Reads the radios, so it has to follow FillPrintDialog.
  EnablePrintOptions(dialog);
  RegisterDialog(dialog, state);
  // The start field is hidden for these kinds, so the focus is not sent to it.
  switch (g_print.kind) {
    case 5: case 6: case 7: case 9: case 10: case 12:
      break;
    default:
      WinSetFocus(HWND_DESKTOP, StartField(dialog));
      break;
  }
}

}  // namespace

// The text is taken from behind the item's fixed part. It ends at the first NUL, at the end of the
// item or at kPrintHeaderTextSize, whichever comes first, so an item without a closing NUL is not
// read past its end. An item with nothing behind the fixed part gives an empty text.
std::string PrintHeaderText(const std::vector<uint8_t>& item) {
  if (item.size() <= kItemValueOffset) return "";
  const char* text = reinterpret_cast<const char*>(item.data() + kItemValueOffset);
  return std::string(text, strnlen(text, std::min(item.size() - kItemValueOffset, kPrintHeaderTextSize)));
}

// Builds a whole new item, so nothing of the old one is kept.
void SetPrintHeaderText(std::vector<uint8_t>* item, const std::string& text) { *item = BuildPrintHeaderItem(text); }

// Fits one dialog to the print kind in layers: first the optional controls are hidden, then the
// kind brings back or takes away its own, then the destination, title and length limits follow.
// State 0 hides a control and 2 shows it.
void SetupPrintDialog(HWND dialog, int kind, uint16_t destination) {
  const ContextRecord context = ClientContext();
  SetControlPairState(dialog, 0, kPrintEndField, kPrintEndLabel);
  SetControlPairState(dialog, 0, kPrintNumberField, kPrintNumberLabel);
  for (ULONG base : {kPrintToDoRadios, kPrintFloatingRadios}) {
    for (ULONG i = 0; i < 3; ++i) SetControlState(dialog, 0, base + i);
  }
  SetControlState(dialog, 2, kPrintPagePerDayCheck);
  // Dialogs differ in their controls, so the number field is tested for and not assumed.
  const bool hasNumber = WinWindowFromID(dialog, kPrintNumberField) != 0;
  auto hideStart = [dialog] { SetControlPairState(dialog, 0, kPrintStartField, kPrintStartLabel); };
  auto showRadios = [dialog](ULONG base) {
    for (ULONG i = 0; i < 3; ++i) SetControlState(dialog, 2, base + i);
  };
  switch (kind) {
    case 1:
    case 2:
    case 3: {
      // Indexed by kind - 1: kind 1 takes 5935 and 5965, kind 3 takes 5933 and 5963. The start
      // label is set by its own id, which does not change when the field's id does.
      static const int32_t kStartLabels[] = {5935, 5934, 5933};
      static const int32_t kNumberLabels[] = {5965, 5964, 5963};
      SetLabel(dialog, kPrintStartLabel, kStartLabels[kind - 1]);
      SetLabel(dialog, kPrintNumberLabel, kNumberLabels[kind - 1]);
      if (hasNumber) {
        SetControlPairState(dialog, 2, kPrintNumberField, kPrintNumberLabel);
      } else if (kind == 1) {
        SetControlState(dialog, 0, kPrintPagePerDayCheck);
      }
      // The date check reads the start by the unit its id names.
      WinSetWindowUShort(WinWindowFromID(dialog, kPrintStartField), QWS_ID, static_cast<USHORT>(StartFieldFor(kind)));
      break;
    }
    case 5:
      hideStart();
      SetControlState(dialog, 1, kPrintBlockRadio);
      SetControlState(dialog, 0, kPrintPagePerDayCheck);
      SetControlState(dialog, 1, kPrintIncludeButton);
      break;
    // Unlike kinds 5, 7, 10 and 12, these keep the page per day box.
    case 6:
    case 9:
      hideStart();
      SetControlState(dialog, 1, kPrintBlockRadio);
      break;
    case 7:
    case 12:
      hideStart();
      SetControlState(dialog, 1, kPrintBlockRadio);
      SetControlState(dialog, 0, kPrintPagePerDayCheck);
      // Both sets were hidden above; each of the two kinds brings back only its own.
      showRadios(kind == 7 ? kPrintToDoRadios : kPrintFloatingRadios);
      if (kind == 7) SetControlState(dialog, 1, kPrintIncludeButton);
      break;
    // The controls depend on the note itself. Without a valid start time there is no day to give a
    // page to, so that box goes. The null tests allow a call before Init has set the note.
    case 8: {
      hideStart();
      const NoteRecord* note = g_print.note;
      if (note && !IsValidTime(note->startTime)) SetControlState(dialog, 0, kPrintPagePerDayCheck);
      const int type = note ? note->type : 0;
      if (!(type == 0 || type == 9 || (type & 0x0100))) SetControlState(dialog, 1, kPrintIncludeButton);
      break;
    }
    case 10:
      hideStart();
      SetControlState(dialog, 0, kPrintPagePerDayCheck);
      SetControlState(dialog, 1, kPrintBlockRadio);
      SetControlState(dialog, 1, kPrintIncludeButton);
      break;
    // Kind 4 arrives here: a period with a start and an end, so the end field hidden at the top is
    // shown again.
    default:
      SetLabel(dialog, kPrintStartLabel, 5931);
      SetLabel(dialog, kPrintEndLabel, 5932);
      SetControlPairState(dialog, 2, kPrintEndField, kPrintEndLabel);
      break;
  }
  if (destination == kPrintToPrinterObject) {
    SetControlState(dialog, 1, kPrintClipboardRadio);
    SetControlState(dialog, 1, kPrintFileRadio);
    SetControlState(dialog, 1, kPrintFileNameField);
    SetControlState(dialog, 2, kPrintPrinterLine);
  } else {
    SetControlState(dialog, 0, kPrintPrinterLine);
    if (!(context.flags & kContextPrintingAvailable)) SetControlState(dialog, 1, kPrintPrinterRadio);
    if (!(context.flags & kContextPrintingAvailable) || (context.flags2 & kContextTextOnlyPrinter)) {
      SetControlState(dialog, 0, kPrintJobPropertiesCheck);
    }
  }
  const PrintKindInfo info = PrintKindOf(kind);
  // A kind without a title string, or one whose string cannot be loaded, keeps the window title
  // the dialog has.
  if (info.titleId != 0) {
    const char* title = LoadStringById(WinQueryAnchorBlock(dialog), static_cast<int32_t>(info.titleId));
    if (title && *title) WinSetWindowText(dialog, title);
  }
  SetDialogItemLimit(dialog, kPrintTitleField, kPrintTitleLimit);
  // Uses the kind's own id because the field may have been given a new one above.
  SetDialogItemLimit(dialog, StartFieldFor(kind), 50);
  SetDialogItemLimit(dialog, kPrintEndField, 32);
  // Four characters keep the number at 9999 or less, within the 16 bits of `periods`.
  SetDialogItemLimit(dialog, kPrintNumberField, 4);
  SetDialogItemLimit(dialog, kPrintFromField, 20);
  SetDialogItemLimit(dialog, kPrintUntilField, 8);
  SetDialogItemLimit(dialog, kPrintEveryField, 4);
  SetDialogItemLimit(dialog, kPrintFileNameField,
                     destination == kPrintToPrinterObject ? kPrintHeaderLimit : kPrintFileNameLimit);
  MarkFileNameField(dialog, kPrintFileNameField);
}

// Writes only to the dialog. The block times come from the note's spare fields, not from the
// options, so Init has to place them there first.
void FillPrintDialog(HWND dialog, const PrintOptionsRecord& record, const NoteRecord& note, int kind,
                     const std::vector<uint8_t>& header) {
  const PrintOptions o = DecodePrintOptions(record);
  const uint16_t fmt = ClientContext().dateFormat;
  if (HWND start = StartField(dialog)) ShowTimeInField(start, note.granularity, note.startTime, fmt);
  if (kind == 4) ShowTimeInField(WinWindowFromID(dialog, kPrintEndField), note.granularity, note.endTime, fmt);
  WinSetDlgItemText(dialog, kPrintTitleField, o.title == kDefaultPrintTitle ? "" : o.title.c_str());
  SetChecked(dialog, kPrintPagePerDayCheck, o.flags & 0x0001);
  SetChecked(dialog, kPrintWithMemosCheck, o.contents & 0x0004);
  // Style 2 covers two radios, told apart by 0x0080 in the contents: set for summary, clear for
  // detailed. Style 1 is the block layout, so at most one of the three gets checked.
  SetChecked(dialog, kPrintDetailedRadio, o.style == 2 && !(o.contents & 0x0080));
  SetChecked(dialog, kPrintSummaryRadio, o.style == 2 && (o.contents & 0x0080));
  SetChecked(dialog, kPrintBlockRadio, o.style == 1);
  const ULONG radios = RadioBase(dialog);
  // The reverse of the mapping in ReadPrintDialog: -9 is the second radio, 9 the third, and any
  // other status the first.
  SetChecked(dialog, radios + (note.status == -9 ? 1 : note.status == 9 ? 2 : 0), true);
  ShowTimeOfDay(dialog, kPrintFromField, note.spareA, fmt);
  // An end that is not after the start shows as an empty field. Options with 0 for both times, for
  // example, show midnight and no end.
  if (note.spareB > note.spareA) {
    ShowTimeOfDay(dialog, kPrintUntilField, note.spareB, fmt);
  } else {
    WinSetDlgItemText(dialog, kPrintUntilField, "");
  }
  WinSetDlgItemText(dialog, kPrintEveryField, std::to_string(o.blockMinutes).c_str());
  // A printer object shows as the printer, having no radio of its own.
  const ULONG destination = (o.destination == kPrintToPrinter || o.destination == kPrintToPrinterObject)
                                ? kPrintPrinterRadio
                                : o.destination == kPrintToClipboard ? kPrintClipboardRadio : kPrintFileRadio;
  SetChecked(dialog, destination, true);
  SetChecked(dialog, kPrintJobPropertiesCheck, !(o.flags & 0x0010));
  if (o.destination == kPrintToPrinterObject) {
    WinSetDlgItemText(dialog, kPrintPrinterLine, PrintHeaderText(header).c_str());
  } else {
    WinSetDlgItemText(dialog, kPrintFileNameField, o.fileName.c_str());
  }
  // Zero periods show as an empty field.
  WinSetDlgItemText(dialog, kPrintNumberField, o.periods ? std::to_string(o.periods).c_str() : "");
}

// Sets what can be edited from the radios alone, so it can be called again after every click and
// gives the same result for the same choice.
void EnablePrintOptions(HWND dialog) {
  const ContextRecord context = ClientContext();
  const bool detailed = IsChecked(dialog, kPrintDetailedRadio);
  const bool block = IsChecked(dialog, kPrintBlockRadio);
  const bool file = IsChecked(dialog, kPrintFileRadio);
  const bool printer = IsChecked(dialog, kPrintPrinterRadio);
  auto enable = [dialog](ULONG id, bool on) {
    if (HWND w = WinWindowFromID(dialog, id)) WinEnableWindow(w, on);
  };
  enable(kPrintWithMemosCheck, detailed);
  // ReadPrintDialog follows the same rule and reads the block fields only for the block style.
  for (ULONG id : {kPrintFromField, kPrintFromLabel, kPrintUntilField, kPrintUntilLabel, kPrintEveryField,
                   kPrintEveryLabel, kPrintMinutesLabel}) {
    enable(id, block);
  }
  // The ruler is hidden as well as disabled when it does not apply.
  if (HWND ruler = WinWindowFromID(dialog, kPrintTimeRuler)) {
    const bool show = block && !(context.flags2 & kContextNoTimeRuler);
    WinShowWindow(ruler, show);
    WinEnableWindow(ruler, show);
  }
  // A printer object's job has no file name to edit.
  const bool toObject = g_print.destination == kPrintToPrinterObject;
  enable(kPrintFileNameField, file && !toObject);
  enable(kPrintFileNameLabel, file && !toObject);
  enable(kPrintJobPropertiesCheck, printer);
  // The layout button asks for more than the radio: printing has to be available, on a printer
  // that is not limited to text.
  enable(kPrintLayoutButton, printer && (context.flags & kContextPrintingAvailable) &&
                                 !(context.flags2 & kContextTextOnlyPrinter));
}

// Turns the fields into options and a period. The steps that can fail stop at the first error, and
// the record is written only at the very end, so a failed reading leaves it as it was. The note is
// changed along the way, which is why CheckPrintFields passes a copy.
int ReadPrintDialog(HWND dialog, int mode, int kind, PrintOptionsRecord* record, NoteRecord* note,
                    std::vector<uint8_t>* header) {
  PrintOptions o = DecodePrintOptions(*record);
  int error = 0;
  // The first failing field ends the reading.
  auto failed = [&error] { return error != 0; };
  // Kinds 5 and 8 keep the note's times, so the date fields are passed over even if one is
  // visible.
  if (kind != 5 && kind != 8) {
    if (HWND start = StartField(dialog); start && Shown(dialog, WinQueryWindowUShort(start, QWS_ID))) {
      // The id is asked of the window, since it tells the date check which unit the field stands
      // for.
      const ULONG id = WinQueryWindowUShort(start, QWS_ID);
      CheckStartField(dialog, start, FieldWindowText(start), id, mode, note, &error);
      if (failed()) return error;
    }
    if (Shown(dialog, kPrintEndField)) {
      const HWND end = WinWindowFromID(dialog, kPrintEndField);
      CheckEndField(dialog, end, FieldWindowText(end), kPrintEndField, mode, note, &error);
      if (failed()) return error;
    }
  }
  // A hidden number field leaves the periods as the record had them.
  if (Shown(dialog, kPrintNumberField)) {
    int32_t periods = o.periods;
    if (!ReadNumberItem(dialog, kPrintNumberField, mode, &periods, &error)) return error;
    o.periods = static_cast<uint16_t>(periods);
  }
  std::string title = Text(dialog, kPrintTitleField, kPrintTextSize - 1);
  o.title = title.empty() ? kDefaultPrintTitle : title;
  SetFlag(&o.flags, 0x0001, IsChecked(dialog, kPrintPagePerDayCheck));
  SetFlag(&o.contents, 0x0004, IsChecked(dialog, kPrintWithMemosCheck));
  // The block style leaves 0x0080 alone, so an earlier choice between summary and detailed is
  // still there when the user returns to style 2.
  if (IsChecked(dialog, kPrintBlockRadio)) {
    o.style = 1;
  } else {
    o.style = 2;
    SetFlag(&o.contents, 0x0080, IsChecked(dialog, kPrintSummaryRadio));
  }
  const ULONG radios = RadioBase(dialog);
  // Without visible radios the status stays the note's own.
  if (Shown(dialog, radios)) {
    note->status = IsChecked(dialog, radios + 1) ? -9 : IsChecked(dialog, radios + 2) ? 9 : 0;
  }
  // The block times are read only while they can be edited: a disabled
  // field with a bad text could not be mended.
  if (o.style == 1) {
    note->specialFlags |= 0x0003;
    const HWND from = WinWindowFromID(dialog, kPrintFromField);
    CheckFromTimeField(dialog, from, FieldWindowText(from), kPrintFromField, mode, note, &error);
    if (failed()) return error;
    const HWND until = WinWindowFromID(dialog, kPrintUntilField);
    CheckUntilTimeField(dialog, until, FieldWindowText(until), kPrintUntilField, mode, note, &error);
    if (failed()) return error;
    int32_t minutes = static_cast<int32_t>(o.blockMinutes);
    if (!ReadNumberItem(dialog, kPrintEveryField, mode, &minutes, &error)) return error;
    o.blockMinutes = static_cast<uint32_t>(minutes);
  }
  if (IsChecked(dialog, kPrintPrinterRadio)) {
    o.destination = kPrintToPrinter;
  } else if (IsChecked(dialog, kPrintClipboardRadio)) {
    o.destination = kPrintToClipboard;
  } else if (IsChecked(dialog, kPrintFileRadio)) {
    o.destination = kPrintToFile;
  }
  SetFlag(&o.flags, 0x0010, !IsChecked(dialog, kPrintJobPropertiesCheck));
  if (header && !header->empty()) {
    // The printer line stands for the header; the file name field is not
    // the printer's and leaves it alone.
    const std::string text = PrintHeaderText(*header);
    o.fileName = text.size() <= kPrintFileNameLimit ? text : "";
  } else {
    o.fileName = Text(dialog, kPrintFileNameField, kPrintTextSize - 1);
  }
  if (!(o.flags & 0x0001)) o.flags |= 0x0008;
  // Nothing below can fail, so a check ends here, before the period is worked out and before the
  // record is written.
  if (mode == kCheckOnly) return 0;

  switch (kind) {
    case 5:
    case 8:
    case 10:
      break;
    case 6:
    case 7:
    case 9:
      // These kinds are not bound to a date: the period runs from 0 to the last valid time, and
      // the duration is the difference of the two.
      note->startTime = 0;
      note->endTime = kLastValidTime;
      note->duration = kLastValidTime;
      note->granularity = kUnitNone;
      break;
    case 12:
      // The floating notes are the ones of the first day; the period the
      // job was composed with stays.
      break;
    case 4: {
      // Both ends start out with the note's one unit. The duration is computed after
      // NormalizePeriod, which may move either end.
      int startUnit = note->granularity;
      int endUnit = note->granularity;
      NormalizePeriod(&note->startTime, &startUnit, &note->endTime, &endUnit);
      note->duration = note->endTime - note->startTime;
      break;
    }
    default:
      // A day, week or month starts where its unit does, whatever unit
      // the date was typed in.
      if (kind >= 1 && kind <= 3) note->granularity = PrintKindOf(kind).granularity;
      note->startTime = TruncateToUnit(note->granularity, note->startTime);
      // The period is left as a single point at the start of the unit, with a duration of 0.
      note->endTime = note->startTime;
      note->duration = 0;
      break;
  }
  // For kinds 1 to 3 the start is already cut to its unit, and cutting it again changes nothing.
  // The four kinds left out keep the start they came with.
  if (kind != 5 && kind != 8 && kind != 10 && kind != 12) {
    note->startTime = TruncateToUnit(note->granularity, note->startTime);
  }
  EncodePrintOptions(o, record);
  return 0;
}

MRESULT PrintDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      Init(dialog, static_cast<ClientState*>(PVOIDFROMMP(mp2)));
      return MRFROMSHORT(FALSE);
    case WM_CONTROL: {
      const ULONG id = SHORT1FROMMP(mp1);
      const USHORT code = SHORT2FROMMP(mp1);
      // Only these radios affect which controls can be used. A quick second click arrives as a
      // double click and counts as well.
      if ((code == BN_CLICKED || code == BN_DBLCLICKED) &&
          (id == kPrintBlockRadio || id == kPrintDetailedRadio || id == kPrintSummaryRadio || id == kPrintFileRadio ||
           id == kPrintPrinterRadio || id == kPrintClipboardRadio)) {
        EnablePrintOptions(dialog);
      }
      break;
    }
    case WM_COMMAND: {
      const ULONG command = SHORT1FROMMP(mp1);
      // Init found nothing to edit, so the closing commands dismiss with 0 and do not go through
      // Accept or EndDialog.
      if (!g_print.note) {
        if (command == DID_OK || command == 11 || command == DID_CANCEL || command == 12) {
          WinDismissDlg(dialog, 0);
          return nullptr;
        }
        break;
      }
      if (command == DID_OK || command == 11) {
        Accept(dialog);
        return nullptr;
      }
      if (command == DID_CANCEL || command == 12) {
        EndDialog(dialog, 0);
        return nullptr;
      }
      // The dialogs opened from here use the same ClientState. After each one this dialog's note
      // and registration are set again, so that later input reaches this dialog's note.
      if (command == kPrintLayoutButton) {
        RunPrintLayoutDialog(dialog, g_print.state);
        g_print.state->editNote = g_print.note;
        RegisterDialog(dialog, g_print.state);
        return nullptr;
      }
      if (command == kPrintIncludeButton) {
        ChooseNoteTypes(dialog, g_print.state, kNoteTypesDialogId, true, nullptr);
        g_print.state->editNote = g_print.note;
        RegisterDialog(dialog, g_print.state);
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
