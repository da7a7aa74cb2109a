/*
 * Asks for a span of the day and a least length, searches the summary shown for free periods and
 * offers those found in a list. LookUpFreeTime drives it: it builds a template note, runs the
 * request dialog on it, searches, and goes back to the dialog with the same values while nothing
 * is found. The dialog procedure gets the template through the record's editNote and keeps it in
 * g_template, which the OK handling and the field checks use. The record is only borrowed: its
 * note pointers and list are put back before the command returns.
 */
#include "client/dialogs/free_time_lookup.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/list_chooser.h"
#include "client/dialogs/setup_dialog_support.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/message_boxes.h"
#include "client/views/client_views.h"
#include "foundation/time_arithmetic.h"
#include "foundation/value_list.h"

namespace olm {
namespace {

constexpr ULONG kFromTime = 10401, kToTime = 10402;
constexpr ULONG kAmountField = 10420, kAmountLabel = 10429, kMinutesLabel = 10428;
constexpr ULONG kOtherAmount = 10419;
// Buttons for 15, 30, 60 and 120 minutes. WM_CONTROL tests the range from the first id here to
// kOtherAmount, so the smallest id must stay first and the others below kOtherAmount.
constexpr struct {
  ULONG id;
  uint32_t seconds;
} kPresets[] = {{10412, 900}, {10414, 1800}, {10415, 3600}, {10417, 7200}};

constexpr uint32_t kDayBase = kFirstValidTime;  // 1980-01-01 00:00
constexpr uint32_t kLastSecond = 86399;
constexpr uint16_t kTimeOfDayFormat = 0x0800;
// Sizes the result buffer and also limits the search, so the two must stay the same number.
constexpr int kMaxSlots = 50;
constexpr uint32_t kFreeTimeChooserFlags = 141;

// The last search that found a period.
struct RememberedRequest {
  // Tells a remembered request from the zeros the record starts with.
  bool set = false;
  uint32_t start = 0, end = 0, length = 0;
};
RememberedRequest g_remembered;

// The dialog's record and the template it edits (the record's editNote is
// the record's own note while the frame runs; the template is the caller's).
ClientState* g_state = nullptr;
NoteRecord* g_template = nullptr;

int CheckFreeTimeFields(HWND dialog, ClientState*) {
  if (!g_template) return 0;
  // Reads into a copy, so checking the fields does not change the request.
  NoteRecord copy = *g_template;
  int error = 0;
  ReadFreeTimeDialog(dialog, kCheckOnly, &copy, &error);
  return error;
}

void Ok(HWND dialog) {
  const HAB hab = g_state && g_state->anchorBlock ? g_state->anchorBlock : WinQueryAnchorBlock(dialog);
  int error = 0;
  ReadFreeTimeDialog(dialog, kCheckAndReport, g_template, &error);
  if (error != 0) return;
  // A length of zero passes the field check, for example 0 typed under "Other amount", but is
  // refused here, and the dialog stays open.
  if (g_template->duration == 0) {
    ShowErrorMessage(hab, dialog, 0, -540, nullptr);
    return;
  }
  WinDismissDlg(dialog, 1);
}

}  // namespace

void MakeFreeTimeTemplate(NoteRecord* note) {
  InitNoteRecord(note);
  if (g_remembered.set) {
    note->startTime = g_remembered.start;
    note->endTime = g_remembered.end;
    note->duration = g_remembered.length;
    return;
  }
  const ContextRecord context = ClientContext();
  // Capped at 86399 so that the start cannot fall on the next day.
  note->startTime = kDayBase + std::min(context.workdayStart, kLastSecond);
  note->granularity = static_cast<int16_t>(GetTimeGranularityUpTo(kUnitHour, note->startTime));
  if (context.workdayEnd >= kLastSecond) {
    // An end without limit has no say in the granularity; only the start's unit counts then.
    note->endTime = kDayBase + kLastSecond;
  } else {
    note->endTime = kDayBase + context.workdayEnd;
    const int endUnit = GetTimeGranularityUpTo(kUnitHour, note->endTime);
    // The note has one granularity for both ends, so the smaller of the two units is kept.
    note->granularity = static_cast<int16_t>(std::min<int>(note->granularity, endUnit));
  }
  note->duration = 3600;
}

void ForgetFreeTimeRequest() { g_remembered = RememberedRequest{}; }

int FillFreeTimeDialog(HWND dialog, NoteRecord* note) {
  const uint16_t shown = static_cast<uint16_t>(ClientContext().dateFormat | kTimeOfDayFormat);
  bool preset = false;
  for (const auto& p : kPresets) {
    const bool on = note->duration == p.seconds;
    SetChecked(dialog, p.id, on);
    preset = preset || on;
  }
  // A length that matches no preset goes to "Other amount": 5400 seconds checks that button and
  // shows 90, while 3600 checks its preset and leaves the field empty.
  SetChecked(dialog, kOtherAmount, !preset);
  SetDialogItemText(dialog, kAmountField, preset ? std::string() : std::to_string(note->duration / 60), 4);
  SetDialogItemLimit(dialog, kFromTime, 20);
  SetDialogItemLimit(dialog, kToTime, 8);
  if (note->startTime == kDayBase) {
    SetDialogItemText(dialog, kFromTime, "");
  } else {
    ShowTimeInField(WinWindowFromID(dialog, kFromTime), kUnitMinute, note->startTime, shown);
  }
  // Both bounds are exclusive: an end at the base, or a whole day or more after it, leaves the
  // field empty, while kDayBase + 86399 is still shown.
  if (note->endTime > kDayBase && note->endTime < kDayBase + 86400) {
    ShowTimeInField(WinWindowFromID(dialog, kToTime), kUnitMinute, note->endTime, shown);
  } else {
    SetDialogItemText(dialog, kToTime, "");
  }
  return 0;
}

// Stops at the first bad field, which is reported through *error; the return value is 0 in either
// case. The minutes field is checked only while "Other amount" is on, so what is left in it cannot
// block a preset.
int ReadFreeTimeDialog(HWND dialog, int mode, NoteRecord* note, int* error) {
  *error = 0;
  const HWND from = WinWindowFromID(dialog, kFromTime);
  CheckFromTimeField(dialog, from, FieldWindowText(from), kFromTime, mode, note, error);
  if (*error != 0) return 0;
  const HWND to = WinWindowFromID(dialog, kToTime);
  CheckUntilTimeField(dialog, to, FieldWindowText(to), kToTime, mode, note, error);
  if (*error != 0) return 0;
  for (const auto& p : kPresets) {
    if (IsChecked(dialog, p.id)) note->duration = p.seconds;
  }
  if (IsChecked(dialog, kOtherAmount)) {
    int32_t minutes = 0;
    const HWND field = WinWindowFromID(dialog, kAmountField);
    CheckNumberField(dialog, field, FieldWindowText(field), kAmountField, mode, &minutes, error);
    if (*error != 0) return 0;
    // Minutes become seconds: 90 gives 5400.
    note->duration = static_cast<uint32_t>(minutes) * 60;
  }
  return 0;
}

int EnableFreeTimeAmount(HWND dialog) {
  const bool other = IsChecked(dialog, kOtherAmount);
  for (ULONG id : {kAmountField, kAmountLabel, kMinutesLabel}) WinEnableControl(dialog, id, other);
  return 0;
}

MRESULT FreeTimeDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      // Must be taken before OpenDialogFrame, after which editNote is the record's own note; the
      // template is put back into the record below.
      g_template = g_state ? g_state->editNote : nullptr;
      if (!g_template) {
        // DID_ERROR is neither 1 nor 11, so LookUpFreeTime takes it as a cancelled dialog.
        WinDismissDlg(dialog, DID_ERROR);
        return MRFROMSHORT(TRUE);
      }
      FillFreeTimeDialog(dialog, g_template);
      EnableFreeTimeAmount(dialog);
      SetUpOfficeHoursRuler(dialog, ClientContext(), g_template, false);
      DialogFrameOptions options;
      options.checkFields = &CheckFreeTimeFields;
      OpenDialogFrame(dialog, g_state, options);
      g_state->editNote = g_template;
      g_state->rulerNote = g_template;
      return MRFROMSHORT(FALSE);
    }
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if (id >= kPresets[0].id && id <= kOtherAmount && (code == BN_CLICKED || code == BN_DBLCLICKED)) {
        EnableFreeTimeAmount(dialog);
      }
      break;
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        Ok(dialog);
        return nullptr;
      }
      break;
    }
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

int LookUpFreeTime(HWND client, ClientState* state) {
  const HAB hab = state->anchorBlock ? state->anchorBlock : WinQueryAnchorBlock(client);
  NoteRecord request;
  MakeFreeTimeTemplate(&request);
  NoteRecord* savedEdit = state->editNote;
  NoteRecord* savedRuler = state->rulerNote;
  // Each way out of the function runs this, because the request is a local note that the record
  // must not point to afterwards.
  auto restore = [&] {
    state->editNote = savedEdit;
    state->rulerNote = savedRuler;
  };
  std::vector<uint8_t> slots;
  for (;;) {
    // Set on every pass, since the dialog takes its template from here each time it opens.
    state->editNote = &request;
    const ULONG result = WinDlgBox(HWND_DESKTOP, client, &FreeTimeDialogProc, 0, kLookupFreeTimeDialogId, state);
    if (result != 1 && result != 11) {
      restore();
      return 0;
    }
    state->chosenText[0] = '\0';
    try {
      // Refilled with zeros before each search, so nothing of an earlier search is left in the
      // buffer.
      slots.assign(ValueListSize(kMaxSlots, kValueListNames), 0);
    } catch (const std::bad_alloc&) {
      ShowInfoMessage(hab, client, 0, -593, nullptr);
      restore();
      return -1;
    }
    const int found = FindFreeTimeInSummary(slots.data(), slots.size(), kMaxSlots, request.startTime,
                                            request.endTime, request.duration, 0);
    if (found > 0) break;
    // Nothing free: the user may change the request and search again.
    ShowErrorMessage(hab, client, 0, -541, nullptr);
  }
  // Reached only after a successful search; a cancelled or fruitless request leaves the remembered
  // one as it was.
  g_remembered = RememberedRequest{true, request.startTime, request.endTime, request.duration};

  std::vector<uint8_t>* savedList = state->chooserList;
  // The chooser opens with the id of the list's first entry, index 0, as its choice.
  state->chosenId = GetValueListId(0, slots.data(), slots.size());
  state->chooserFlags = kFreeTimeChooserFlags;
  state->dialogTitle[0] = '\0';
  // The list is a local vector. The pointer is good only while the modal chooser runs, so the
  // saved one goes back straight after.
  state->chooserList = &slots;
  state->editNote = &request;
  WinDlgBox(HWND_DESKTOP, client, &ListChooserDialogProc, 0, kChooseFreeTimeDialogId, state);
  state->chooserList = savedList;
  restore();
  return 0;
}

}  // namespace olm
