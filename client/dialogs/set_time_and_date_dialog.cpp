// Setup Time and Date (2708): sets the machine's clock to a time the user
// types in the date language, then has the client move to the new day and
// the service plan its reminders again (RefreshReminders, 44).
//
// Setting the clock needs a privilege a user's programs normally lack; the
// dialog then says so in its own text, leaves the field disabled, and OK
// changes nothing. A clock that could not be set is told to the user.
#include <cstdlib>

#include "client/dialogs/setup_dialog_support.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/dialog_services.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/message_boxes.h"
#include "foundation/diagnostic_log.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/wall_clock_setting.h"

namespace olm {

namespace {

constexpr ULONG kNewTime = 503, kNewTimeLabel = 505, kNoPrivilegeText = 504;
constexpr size_t kNewTimeLimit = 32, kNewTimeRead = 49;
constexpr int32_t kChangeSystemTime = -553, kChangeMoreThanAWeek = -555, kClockNotSet = -556;
constexpr int64_t kOneWeek = 604800;
constexpr uint32_t kLowestValidTime = 315561600;
constexpr ULONG kYes = 21;
constexpr uint32_t kAskAlways = 2;

ClientState* g_state = nullptr;
NoteRecord g_note;
NoteRecord* g_callerNote = nullptr;

HAB Hab() { return g_state ? g_state->anchorBlock : 0; }

int ReadNewTime(HWND dialog, int mode, NoteRecord* note) {
  int error = 0;
  const HWND field = WinWindowFromID(dialog, kNewTime);
  CheckStartField(dialog, field, DialogItemText(dialog, kNewTime, kNewTimeRead), kNewTime, mode, note, &error);
  return error;
}

int CheckSetTimeFields(HWND dialog, ClientState*) {
  NoteRecord note = g_note;
  return ReadNewTime(dialog, 3, &note);
}

// Sets the clock to `start`; the client and the service follow a change.
void SetSystemTimeAndDate(HWND dialog, uint32_t start) {
  BrokenDownTime wall;
  BreakDownTime(start, &wall);
  const int rc = sys::SetWallClock(wall);
  if (rc != 0) {
    LogWithValue("Can't reset system time: %d\n", rc);
    ShowErrorMessage(Hab(), dialog, 0, kClockNotSet, nullptr);
    return;
  }
  if (const DialogServices& s = GetDialogServices(); s.checkDateRollover) s.checkDateRollover();
  SendCodeToService(kRefreshReminders);
}

}  // namespace

void LimitSetTimeField(HWND dialog) { SetDialogItemLimit(dialog, kNewTime, kNewTimeLimit); }

void FillSetTimeAndDate(HWND dialog, bool maySetClock) {
  SetDialogItemText(dialog, kNewTime, "");
  if (maySetClock) {
    SetControlState(dialog, 0, kNoPrivilegeText);
  } else {
    SetControlState(dialog, 2, kNoPrivilegeText);
    SetControlPairState(dialog, 1, kNewTime, kNewTimeLabel);
  }
}

int ReadSetTimeAndDate(HWND dialog, int mode, NoteRecord* note) { return ReadNewTime(dialog, mode, note); }

MRESULT SetTimeAndDateDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g_state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      InitNoteRecord(&g_note);
      g_note.startTime = 0;
      LimitSetTimeField(dialog);
      FillSetTimeAndDate(dialog, sys::MaySetWallClock());
      SetUpOfficeHoursRuler(dialog, ClientContext(), &g_note, true);
      DialogFrameOptions options;
      options.checkFields = &CheckSetTimeFields;
      OpenDialogFrame(dialog, g_state, options);
      if (g_state) {
        g_callerNote = &g_state->note;
        g_state->editNote = &g_note;
        g_state->rulerNote = &g_note;
      }
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        if (!sys::MaySetWallClock()) {
          WinDismissDlg(dialog, 1);
          return nullptr;
        }
        g_note.startTime = 0;
        if (ReadSetTimeAndDate(dialog, 1, &g_note) != 0) return nullptr;
        const uint32_t start = g_note.startTime;
        if (start >= kLowestValidTime) {
          const int64_t distance = std::llabs(static_cast<int64_t>(start) - sys::Now());
          if (distance >= kOneWeek &&
              static_cast<ULONG>(AskQuestion(Hab(), dialog, kAskAlways, kChangeMoreThanAWeek, nullptr)) != kYes) {
            return nullptr;
          }
          if (static_cast<ULONG>(AskQuestion(Hab(), dialog, 0, kChangeSystemTime, nullptr)) == kYes) {
            SetSystemTimeAndDate(dialog, start);
          }
        }
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      break;
    }
    case WM_DESTROY:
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
