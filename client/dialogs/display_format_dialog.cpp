// Choose Display Format Options (2600): office hours, how times and dates
// are shown, and how summaries look.
//
// The office hours are edited as times of day in a scratch note of the
// dialog's own (the record's editNote while the dialog runs): its start
// and end are the lowest valid time plus the seconds of the day.
#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/field_checks.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

constexpr ULONG kFromTime = 491, kToTime = 492, kMinute = 38, kSecond = 39;
constexpr ULONG kDayOfWeek = 441, kLeadingZeros = 442, kHour12 = 432, kHour24 = 431;
constexpr ULONG kMultiline = 11412, kAbbreviateType = 428, kMiniIcons = 11415, kEndTime = 415;
constexpr ULONG kGraphically = 686, kColumnTitles = 693;

// The bit values repeat between groups because they belong to different words: 0x0010 is the day
// of the week in dateFormat but the mini icons in displayFlags.
constexpr uint16_t kTwelveHour = 0x0004, kDayOfWeekBit = 0x0010, kLeadingZerosBit = 0x0080;
constexpr uint16_t kTimeOfDayFormat = 0x0800;
constexpr uint16_t kSingleLine = 0x0002, kMiniIconsBit = 0x0010;
// These two bits and kSingleLine are stored the other way round from their check boxes: a set bit
// means the box is unchecked, so both filling and reading negate them.
constexpr uint16_t kNotGraphic = 0x0004, kNoColumnTitles = 0x1000;
constexpr uint32_t kDayBase = 315561600;  // 1980-01-01 00:00
constexpr uint32_t kEndOfDay = 86399;

ClientState* g_state = nullptr;
NoteRecord g_note;
NoteRecord* g_callerNote = nullptr;

// Reads the dialog in mode 3 before an assist key or a ruler span acts.
int CheckDisplayFormatFields(HWND dialog, ClientState*) {
  // The check works on copies of the context and the scratch note, so a test before an assist key
  // leaves the dialog's real values alone.
  ContextRecord copy = ClientContext();
  NoteRecord note = g_note;
  int error = 0;
  ReadDisplayFormat(dialog, 3, &copy, &note, &error);
  return error;
}

}  // namespace

// Sets both the controls and the note's times. For office hours of 28800 to 61200 the note gets
// kDayBase + 28800 and kDayBase + 61200, which the fields show as 8:00 and 17:00 in the user's
// format.
void FillDisplayFormat(HWND dialog, const ContextRecord& context, NoteRecord* note) {
  // The time-of-day bit goes into this local value only; the context's dateFormat does not carry
  // it.
  const uint16_t shown = static_cast<uint16_t>(context.dateFormat | kTimeOfDayFormat);
  SetDialogItemLimit(dialog, kFromTime, 20);
  SetDialogItemLimit(dialog, kToTime, 8);
  note->startTime = kDayBase + (context.workdayStart != 0 ? context.workdayStart : 0);
  // A start at midnight is no limit and shows as an empty field.
  if (context.workdayStart != 0) {
    ShowTimeInField(WinWindowFromID(dialog, kFromTime), 4, note->startTime, shown);
  } else {
    SetDialogItemText(dialog, kFromTime, "");
  }
  // An end of 23:59:59 or later is no limit either: the note is held at the last second of the day
  // and the field stays empty.
  if (context.workdayEnd >= kEndOfDay) {
    note->endTime = kDayBase + kEndOfDay;
    SetDialogItemText(dialog, kToTime, "");
  } else {
    note->endTime = kDayBase + context.workdayEnd;
    ShowTimeInField(WinWindowFromID(dialog, kToTime), 4, note->endTime, shown);
  }
  // Any unit other than 3 is shown as minutes, and ReadDisplayFormat then stores it as 4.
  SetChecked(dialog, context.timeDisplayUnit == 3 ? kSecond : kMinute, true);
  SetChecked(dialog, kDayOfWeek, (context.dateFormat & kDayOfWeekBit) != 0);
  SetChecked(dialog, kLeadingZeros, (context.dateFormat & kLeadingZerosBit) != 0);
  SetChecked(dialog, (context.dateFormat & kTwelveHour) ? kHour12 : kHour24, true);
  SetChecked(dialog, kMultiline, (context.displayFlags & kSingleLine) == 0);
  SetChecked(dialog, kAbbreviateType, (context.flags & kContextShortTypeTitles) != 0);
  SetChecked(dialog, kMiniIcons, (context.displayFlags & kMiniIconsBit) != 0);
  SetChecked(dialog, kEndTime, (context.flags & kContextListEndTimes) != 0);
  SetChecked(dialog, kGraphically, (context.flags2 & kNotGraphic) == 0);
  SetChecked(dialog, kColumnTitles, (context.flags2 & kNoColumnTitles) == 0);
}

// Checks both time fields before it touches the context, so a bad time returns with the context
// unchanged. The office hours are then taken from the note, which is why the checks get the note
// and must come first.
void ReadDisplayFormat(HWND dialog, int mode, ContextRecord* context, NoteRecord* note, int* error) {
  *error = 0;
  const HWND from = WinWindowFromID(dialog, kFromTime);
  CheckFromTimeField(dialog, from, FieldWindowText(from), kFromTime, mode, note, error);
  if (*error != 0) return;
  const HWND to = WinWindowFromID(dialog, kToTime);
  CheckUntilTimeField(dialog, to, FieldWindowText(to), kToTime, mode, note, error);
  if (*error != 0) return;

  SetFlag(&context->dateFormat, kDayOfWeekBit, IsChecked(dialog, kDayOfWeek));
  SetFlag(&context->dateFormat, kLeadingZerosBit, IsChecked(dialog, kLeadingZeros));
  SetFlag(&context->dateFormat, kTwelveHour, IsChecked(dialog, kHour12));
  if (IsChecked(dialog, kMinute)) context->timeDisplayUnit = 4;
  if (IsChecked(dialog, kSecond)) context->timeDisplayUnit = 3;
  SetFlag(&context->displayFlags, kSingleLine, !IsChecked(dialog, kMultiline));
  SetFlag(&context->flags, kContextShortTypeTitles, IsChecked(dialog, kAbbreviateType));
  SetFlag(&context->displayFlags, kMiniIconsBit, IsChecked(dialog, kMiniIcons));
  SetFlag(&context->flags, kContextListEndTimes, IsChecked(dialog, kEndTime));
  SetFlag(&context->flags2, kNotGraphic, !IsChecked(dialog, kGraphically));
  SetFlag(&context->flags2, kNoColumnTitles, !IsChecked(dialog, kColumnTitles));

  // Times of day; a start that is not in the day means the day's start,
  // an end not after the start the day's end.
  uint32_t start = note->startTime >= kDayBase ? note->startTime - kDayBase : 0;
  // A start of kDayBase + 90000 gives 90000, past the 86400 seconds of a day, and so becomes 0.
  if (start >= 86400) start = 0;
  // The comparison comes before the subtraction because the values are unsigned: a time below the
  // base would wrap to a huge number.
  uint32_t end = note->endTime >= kDayBase ? note->endTime - kDayBase : kEndOfDay;
  // With a start of 32400 (9:00), an end of 28800 (8:00) or of 32400 itself becomes 86399.
  if (end >= 86400 || end <= start) end = kEndOfDay;
  context->workdayStart = start;
  context->workdayEnd = end;
  // The whole day, 0 to 86399, counts as no office hours and clears the flag; any narrower span
  // sets it.
  SetFlag(&context->flags, kContextParserUsesWorkday, start != 0 || end != kEndOfDay);
}

MRESULT DisplayFormatDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      // The scratch note is static and still holds the last run's times, so it is reset at every
      // opening.
      InitNoteRecord(&g_note);
      const ContextRecord context = ClientContext();
      FillDisplayFormat(dialog, context, &g_note);
      // Comes after FillDisplayFormat, which puts the times into the scratch note that the ruler
      // is given.
      SetUpOfficeHoursRuler(dialog, context, &g_note, false);
      DialogFrameOptions options;
      options.checkFields = &CheckDisplayFormatFields;
      OpenDialogFrame(dialog, g_state, options);
      if (g_state) {
        g_callerNote = &g_state->note;
        // The pointers are turned to the scratch note only after the frame is opened; WM_DESTROY
        // turns them back.
        g_state->editNote = &g_note;
        g_state->rulerNote = &g_note;
      }
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        ContextRecord edited;
        int error = 0;
        {
          // Held from the copying of the context to its storing, so that no other thread taking
          // the same section can change it in between and have its change overwritten.
          sys::CriticalSection lock;
          edited = ClientContext();
          ReadDisplayFormat(dialog, 1, &edited, &g_note, &error);
          if (error == 0) {
            // Derived from the date format just read, so it must follow ReadDisplayFormat.
            edited.timeDisplayFormat = TimeDisplayFormatFor(edited.dateFormat);
            SetClientContext(edited);
          }
        }
        // A bad field stores nothing and leaves the dialog open for correction.
        if (error != 0) return nullptr;
        CommitSetupContext(dialog, g_state, edited);
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      break;
    }
    case WM_DESTROY:
      // The record's note pointers go back to its own note.
      if (g_state && g_callerNote) {
        g_state->editNote = g_callerNote;
        g_state->rulerNote = g_callerNote;
      }
      break;
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
