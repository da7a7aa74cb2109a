// "Repeat Note" (2113): how long a note repeats, how often, on which
// weekdays, and how many repetitions are shown ahead. The dialog edits a
// scratch copy of the note, whose endTime holds the next time of a
// "periodically" repeat; OK writes the repeat fields back to the note. The
// time ruler picks the next time or the quit date.
#include <algorithm>
#include <cstdint>
#include <string>

#include "client/core/date_time_text.h"
#include "client/core/note_labels.h"
#include "client/dialogs/note_dialog_frame.h"
#include "client/dialogs/note_options.h"
#include "client/toolkit/assist_keys.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/message_boxes.h"
#include "foundation/diagnostic_log.h"
#include "foundation/repeat_engine.h"
#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

constexpr ULONG kNextField = 304;
constexpr ULONG kNextLabel = 354;
constexpr ULONG kQuitField = 306;
constexpr ULONG kQuitLabel = 356;
constexpr ULONG kShowField = 319;
constexpr ULONG kCountField = 968;
constexpr ULONG kZapBox = 960;
constexpr ULONG kTimeRuler = 55;

constexpr ULONG kPeriodically = 951;
constexpr ULONG kMonthlyWeekdays = 953;
constexpr ULONG kYearlyWeekdays = 954;
constexpr ULONG kUntilDate = 956;
constexpr ULONG kForever = 958;
constexpr ULONG kNoRepeat = 959;
constexpr ULONG kDaily = 961;
// FillRepeatNote clears this whole list before it checks anything, so a button that stands for a
// kind of repeat or an end of it has to be in it.
constexpr ULONG kRadioButtons[] = {951, 953, 954, 956, 958, 959, 961, 962, 963, 964};
// 961 to 964: daily, weekly, monthly, yearly.
constexpr int kUnitOfButton[] = {kUnitDay, kUnitWeek, kUnitMonth, kUnitYear};

// The weekday word: 971 Sunday (bit 0), 972 to 977 Monday to Saturday
// (bits 1 to 6), 981 to 985 the 1st to 5th week (bits 8 to 12), 989 the
// last week (bit 15).
struct RuleBox {
  ULONG box;
  uint16_t bit;
};
constexpr RuleBox kRuleBoxes[] = {
    {971, 0x0001}, {972, 0x0002}, {973, 0x0004}, {974, 0x0008}, {975, 0x0010}, {976, 0x0020}, {977, 0x0040},
    {981, 0x0100}, {982, 0x0200}, {983, 0x0400}, {984, 0x0800}, {985, 0x1000}, {989, 0x8000},
};
// 0x9F00 is 0x1F00 (bits 8 to 12) plus bit 15. The yearly flag lies outside both masks, so
// choosing the yearly button never counts as a ticked box.
constexpr uint16_t kWeekBits = 0x9F00;
constexpr uint16_t kDayBits = 0x007F;
constexpr uint16_t kYearlyFlag = 0x4000;
constexpr uint16_t kBaseOnInstance = 0x2000;
constexpr uint16_t kFormatWithWeekday = 0x0002;

ClientState* g_repeatState = nullptr;
// Both pointers are set in WM_INITDLG. The note itself is written only on OK; until then edits go
// to g_copy.
NoteRecord* g_realNote = nullptr;
NoteRecord g_copy;

// The code copes with a template that lacks some of the controls, so optional ones are looked up
// before they are used.
bool Has(HWND dialog, ULONG id) { return WinWindowFromID(dialog, id) != 0; }

void Enable(HWND dialog, ULONG id, bool on) {
  if (Has(dialog, id)) WinEnableControl(dialog, id, on ? TRUE : FALSE);
}

uint16_t Fmt() { return ClientContext().dateFormat | kFormatWithWeekday; }

// The buffer starts zeroed, so a time for which nothing is written gives an empty string.
// FillRepeatNote takes an empty quit text to mean no quit date.
std::string TimeText(int unit, uint32_t t) {
  char text[kTimeTextSize] = {};
  FormatTimeText(unit, t, Fmt(), text);
  return text;
}

int CheckNumber(HWND dialog, ULONG id, int level, int32_t* value) {
  int error = 0;
  CheckNumberField(dialog, WinWindowFromID(dialog, id), ControlText(dialog, id, 20), id, FieldCheckModeOfLevel(level),
                   value, &error);
  return error;
}

// The checks of every field in check-only mode, before an assist key or a
// time-ruler span.
int CheckRepeatFields(HWND dialog, ClientState*) {
  // Even at level 3 ReadRepeatNote writes endTime, so it must not be given g_copy itself.
  NoteRecord scratch = g_copy;
  return ReadRepeatNote(dialog, 3, &scratch);
}

}  // namespace

int EnableRepeatControls(HWND dialog, const NoteRecord& note) {
  // A repetition made from another note, or a note never stored, cannot
  // take a rule of its own.
  if (IsNoteInstance(note)) {
    Enable(dialog, DID_OK, false);
    Enable(dialog, 11, false);
  }
  SetControlText(dialog, kNextLabel, GetNoteFieldLabel(note, 304));
  for (ULONG id : {kNextField, kQuitField}) WinSendMsg(WinWindowFromID(dialog, id), EM_SETTEXTLIMIT, MPFROMSHORT(32), nullptr);
  for (ULONG id : {kShowField, kCountField}) WinSendMsg(WinWindowFromID(dialog, id), EM_SETTEXTLIMIT, MPFROMSHORT(4), nullptr);
  return 0;
}

// Works in layers: clear all buttons, set defaults, then let the quit date and the kind of repeat
// override them. It only checks buttons and fills text; EnableRepeatRules must run afterwards,
// since it reads those buttons.
int FillRepeatNote(HWND dialog, const NoteRecord& copy) {
  // Each choice below replaces the default of its group.
  for (ULONG id : kRadioButtons) WinCheckButton(dialog, id, 0);
  WinCheckButton(dialog, kForever, 1);
  WinCheckButton(dialog, kDaily, 1);
  const uint32_t next = copy.endTime;
  SetControlText(dialog, kNextField, next ? TimeText(GetTimeGranularityUpTo(copy.granularity, next), next).c_str() : "");

  LogMessage("Filling period cutoff: %ld", static_cast<int32_t>(copy.periodCutoff));
  // A quit date is shown no coarser than the unit it was kept in. One ending at 23:59:59 would
  // show its seconds, but one second later is midnight, so the unit is raised to a day. This
  // undoes the step ReadRepeatNote takes when it stores a bare date.
  int unit = GetTimeGranularityUpTo(std::max<int>(copy.granularity, kUnitDay), copy.periodCutoff);
  if (IsValidTime(copy.periodCutoff) && unit < kUnitDay &&
      GetTimeGranularityUpTo(kUnitDay, copy.periodCutoff + 1) >= kUnitDay) {
    // The last second of a day is shown as that day.
    unit = kUnitDay;
    LogMessage("Adjusted granularity...", 0);
  }
  const std::string quit = TimeText(unit, copy.periodCutoff);
  SetControlText(dialog, kQuitField, quit.c_str());
  if (!quit.empty()) {
    WinCheckButton(dialog, kForever, 0);
    WinCheckButton(dialog, kUntilDate, 1);
  }
  WinCheckButton(dialog, kDaily, 0);

  // The low byte of periodMask is the repeat unit, the high byte the number of repetitions. A
  // nonzero periodFlags means a weekday rule and wins over the unit.
  const int kind = copy.periodMask & 0xFF;
  if (kind != 0 && copy.periodFlags == 0) {
    const ULONG button = kind == kUnitYear ? 964 : kind == kUnitMonth ? 963 : kind == kUnitWeek ? 962 : kDaily;
    WinCheckButton(dialog, button, 1);
  } else if (copy.periodFlags != 0) {
    const bool yearly = Has(dialog, kYearlyWeekdays) && (copy.periodFlags & kYearlyFlag);
    WinCheckButton(dialog, yearly ? kYearlyWeekdays : kMonthlyWeekdays, 1);
  } else {
    // With neither unit nor weekday bits, a next time means "periodically" and its absence means
    // no repeat. In the latter case Daily stays checked too, but ReadRepeatNote ignores the unit
    // buttons while No Repeat is checked.
    if (next) {
      WinCheckButton(dialog, kPeriodically, 1);
    } else {
      WinCheckButton(dialog, kDaily, 1);
      WinCheckButton(dialog, kForever, 0);
      WinCheckButton(dialog, kUntilDate, 0);
      WinCheckButton(dialog, kNoRepeat, 1);
    }
  }
  for (const RuleBox& r : kRuleBoxes) WinCheckButton(dialog, r.box, (copy.periodFlags & r.bit) ? 1 : 0);
  SetControlText(dialog, kShowField, copy.instance ? std::to_string(copy.instance).c_str() : "");
  // A value above 255 has a nonzero high byte: 2563 is 10 * 256 + 3, so 10 is shown. A count of 0
  // leaves the field empty.
  SetControlText(dialog, kCountField, copy.periodMask > 255 ? std::to_string(copy.periodMask >> 8).c_str() : "");
  // The box is the inverse of the flag: checked means kKeepWhenDone is clear. ReadRepeatNote
  // inverts it back.
  WinCheckButton(dialog, kZapBox, (copy.specialFlags & kKeepWhenDone) ? 0 : 1);
  return 0;
}

// Works out every state afresh from the buttons and keeps nothing between calls, so it can run
// after any click.
int EnableRepeatRules(HWND dialog) {
  const bool repeats = !IsChecked(dialog, kNoRepeat);
  const bool weekdays = repeats && (IsChecked(dialog, kMonthlyWeekdays) || IsChecked(dialog, kYearlyWeekdays));
  for (const RuleBox& r : kRuleBoxes) Enable(dialog, r.box, weekdays);
  const bool next = repeats && IsChecked(dialog, kPeriodically);
  Enable(dialog, kNextField, next);
  Enable(dialog, kNextLabel, next);
  const bool until = repeats && IsChecked(dialog, kUntilDate);
  Enable(dialog, kQuitField, until);
  Enable(dialog, kQuitLabel, until);
  // The ruler picks the next time or the quit date, so it stands only while
  // one of them can be typed.
  if (TimeRulerWanted()) {
    if (const HWND ruler = WinWindowFromID(dialog, kTimeRuler)) WinShowWindow(ruler, (next || until) ? TRUE : FALSE);
  }
  for (ULONG id : {319, 369, 949, 968, 969, 948, 960}) Enable(dialog, id, repeats);
  if (Has(dialog, kForever)) {
    for (ULONG id : {961, 962, 963, 964, 953, 954, 951}) Enable(dialog, id, repeats);
  }
  return 0;
}

// Reads the controls into `copy` and returns 0 or the error. Level 3 only checks fields, and level
// 1 alone asks the user about an incomplete rule. After an error `copy` may be partly changed, so
// callers pass a scratch record.
int ReadRepeatNote(HWND dialog, int level, NoteRecord* copy) {
  const HAB hab = WinQueryAnchorBlock(dialog);
  const bool repeats = !IsChecked(dialog, kNoRepeat);
  int error = 0;
  if (repeats) {
    CheckEndField(dialog, WinWindowFromID(dialog, kNextField), ControlText(dialog, kNextField, 51), kNextField,
                  FieldCheckModeOfLevel(level), copy, &error);
    if (error != 0) return error;
    // An empty next time reads as none.
    if (ControlText(dialog, kNextField).empty()) copy->endTime = 0;
  } else {
    copy->endTime = 0;
  }

  if (Has(dialog, kQuitField)) {
    if (repeats && (!Has(dialog, kUntilDate) || IsChecked(dialog, kUntilDate))) {
      // CheckEndField delivers its result in endTime, which already holds the next time. That time
      // and the granularity are set aside and put back before the error test, so the quit date
      // cannot overwrite them.
      const uint32_t next = copy->endTime;
      const int16_t granularity = copy->granularity;
      copy->endTime = 0;
      CheckEndField(dialog, WinWindowFromID(dialog, kQuitField), ControlText(dialog, kQuitField, 51), kQuitField,
                    FieldCheckModeOfLevel(level), copy, &error);
      const uint32_t cutoff = ControlText(dialog, kQuitField).empty() ? 0 : copy->endTime;
      copy->endTime = next;
      copy->granularity = granularity;
      if (error != 0) return error;
      if (level != 3) {
        copy->periodCutoff = cutoff;
        LogMessage("Plucked period cutoff: %ld", static_cast<int32_t>(cutoff));
        if (IsValidTime(cutoff) &&
            GetTimeGranularityUpTo(std::max<int>(copy->granularity, kUnitDay), cutoff) >= kUnitDay) {
          // A date without a time: the quit date is the last second of it.
          copy->periodCutoff = StepTimeForward(kUnitDay, cutoff, cutoff + 1) - 1;
          LogMessage("Adjusted period cutoff: %ld", static_cast<int32_t>(copy->periodCutoff));
        }
      }
    } else {
      copy->periodCutoff = 0;
    }
  }

  int32_t shown = 0;
  if ((error = CheckNumber(dialog, kShowField, level, &shown)) != 0) return error;
  int32_t count = 0;
  // The count is checked only for a repeating note; otherwise it stays 0. The number shown ahead
  // is checked either way.
  if (repeats && (error = CheckNumber(dialog, kCountField, level, &count)) != 0) return error;
  // Check-only mode ends here, before the rule is built and before a question could be asked.
  if (level == 3) return 0;
  copy->instance = static_cast<uint16_t>(shown);

  uint16_t word = 0;
  for (const RuleBox& r : kRuleBoxes) {
    if (IsChecked(dialog, r.box)) word |= r.bit;
  }
  const bool weekdays = repeats && (IsChecked(dialog, kMonthlyWeekdays) || IsChecked(dialog, kYearlyWeekdays));
  bool off = false;
  if (weekdays) {
    // One ticked box of either group is enough. Monday (0x0002) with the 1st week (0x0100) gives
    // 0x0102, and the yearly button makes it 0x4102. The next time is dropped because the weekdays
    // now decide it.
    if (word & (kWeekBits | kDayBits)) {
      copy->periodFlags = static_cast<uint16_t>(word | (IsChecked(dialog, kYearlyWeekdays) ? kYearlyFlag : 0));
      copy->endTime = 0;
    } else {
      copy->periodFlags = 0;
      if (level == 1) {
        // Any answer but Yes returns the code as an error, which keeps the dialog open so that a
        // box can be ticked.
        if (AskQuestion(hab, dialog, 0, -672, nullptr) != kAnswerYes) return -672;
        off = true;
      }
    }
  } else {
    copy->periodFlags = 0;
  }

  int unit = 0;
  if (repeats) {
    for (int i = 0; i < 4; ++i) {
      // Relies on ids 961 to 964 being consecutive and in the order of kUnitOfButton.
      if (IsChecked(dialog, 961 + i)) unit = kUnitOfButton[i];
    }
  }
  const bool periodically = repeats && IsChecked(dialog, kPeriodically);
  if (periodically && !IsValidTime(copy->endTime) && level == 1) {
    if (AskQuestion(hab, dialog, 0, -671, nullptr) != kAnswerYes) return -671;
    off = true;
  }
  if (unit != 0 && !periodically) {
    // Count and unit share 16 bits, which leaves room for a count up to 255. Weekday bits and next
    // time are cleared so that the unit is the only rule left.
    copy->periodMask = static_cast<uint16_t>(count * 256 + unit);
    copy->periodFlags = 0;
    copy->endTime = 0;
  } else {
    // The unit byte stays 0 for weekday and periodical rules; FillRepeatNote tells them from unit
    // rules by that.
    copy->periodMask = static_cast<uint16_t>(count * 256);
  }
  if (!repeats || off) {
    // No repetition at all (a Yes to either question turns it off too).
    copy->periodMask = 0;
    copy->periodFlags = 0;
    copy->endTime = 0;
    // After a Yes the quit date stays as read. Without a repeat it is cleared here as well, which
    // also covers a template that has no quit field.
    if (!repeats) copy->periodCutoff = 0;
  }
  if (IsChecked(dialog, kZapBox)) {
    copy->specialFlags &= static_cast<uint16_t>(~kKeepWhenDone);
  } else {
    copy->specialFlags |= kKeepWhenDone;
  }
  return 0;
}

MRESULT RepeatNoteDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      g_repeatState = state;
      g_realNote = state->editNote ? state->editNote : &state->note;
      g_copy = *g_realNote;
      uint32_t next = 0;
      if (g_copy.period != 0) {
        const uint16_t mask = g_copy.periodMask;
        // The count is masked out for this one call, so that it plays no part in finding the next
        // time, and restored for FillRepeatNote to show.
        g_copy.periodMask &= 0x00FF;
        next = NextInstanceTD(g_copy.startTime, g_copy, g_copy.startTime);
        g_copy.periodMask = mask;
      }
      // From here on the copy's endTime is the next repeat, or 0 for a note without a period. The
      // real note's own end time is not touched.
      g_copy.endTime = next;
      EnableRepeatControls(dialog, *g_realNote);
      FillRepeatNote(dialog, g_copy);
      EnableRepeatRules(dialog);
      DialogFrameOptions options;
      options.checkFields = &CheckRepeatFields;
      // The assist keys work on the copy while the dialog runs.
      OpenNoteDialogFrame(dialog, state, &g_copy, options);
      SetUpNoteTimeRuler(dialog, &g_copy, kRulerMarksEnd);
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1);
      const USHORT code = SHORT2FROMMP(mp1);
      if ((code == BN_CLICKED || code == BN_DBLCLICKED) &&
          ((id >= 951 && id <= 954) || id == kUntilDate || id == kForever || id == kNoRepeat ||
           (id >= 961 && id <= 964))) {
        EnableRepeatRules(dialog);
      }
      break;
    }
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
        case 11: {
          // Reading into a second copy keeps g_copy as it was when a field fails and the dialog
          // stays open.
          NoteRecord copy = g_copy;
          if (ReadRepeatNote(dialog, 1, &copy) != 0) return nullptr;
          g_copy = copy;
          NoteRecord* note = g_realNote;
          const uint32_t base = (note->specialFlags & kBaseOnInstance) ? note->instanceTime : note->startTime;
          // The next time is stored as a distance from the base, not as a date. A next time of 0,
          // as unit and weekday rules leave it, or one not after the start gives no period.
          note->period = copy.endTime > note->startTime ? TimeDifference(base, copy.endTime) : 0;
          note->instance = copy.instance;
          note->periodMask = copy.periodMask;
          note->periodFlags = copy.periodFlags;
          note->periodCutoff = copy.periodCutoff;
          note->specialFlags = copy.specialFlags;
          // Both pointers go back to the real note before the dialog closes, on OK and on Cancel
          // alike, so that neither is left on g_copy.
          g_repeatState->editNote = note;
          g_repeatState->rulerNote = note;
          WinDismissDlg(dialog, 1);
          return nullptr;
        }
        case DID_CANCEL:
        case 12:
          g_repeatState->editNote = g_realNote;
          g_repeatState->rulerNote = g_realNote;
          WinDismissDlg(dialog, 0);
          return nullptr;
      }
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

}  // namespace olm
