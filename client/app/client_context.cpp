/*
 * Brings the process's context record in from the service, sends it back, and turns its fields
 * into settings of the message boxes, time display, chimes, colours and menus.
 * RequestContextRecord replaces the shared copy, and ApplyContextSettings reads it; a call from
 * another thread is posted to the client window, whose procedure calls the same routine again on
 * its own thread. CheckDateRollover compares the clock with the tick it stored at its previous
 * call and moves the calendar and the summary only if they were still on the current period.
 */
#include "client/app/client_context.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/message_boxes.h"
#include "client/views/client_views.h"
#include "client/toolkit/menu_style.h"
#include "client/toolkit/mnemonics.h"
#include "foundation/context_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/field_text.h"
#include "foundation/process_info.h"
#include "foundation/request_ids.h"
#include "foundation/server_info.h"
#include "foundation/service_buffer.h"
#include "foundation/spawn_by_role.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

std::atomic<HAB> g_hab{0};

// The change-of-date check's memory: the last tick (0 before the first
// call) and the window option word seen then.
uint32_t g_lastTick = 0;
uint16_t g_lastWindowOptions = 0;

constexpr uint16_t kCalendarHiddenOption = 0x0400;  // of the context's window option word

bool OnWindowThread() { return IsClientWindowThread(); }

// The clock and palette windows and the menu reload are for role 5 alone; role 4 takes the
// remaining settings.
void ApplyNow(int role, const ContextRecord& context) {
  // Message boxes.
  SetErrorTune(std::string(FieldText(context.errorChime)).c_str());
  SetWarningTune(std::string(FieldText(context.warningChime)).c_str());
  SetConfirmEnabled(!(context.flags & kContextNoConfirmations));
  SetKeepMnemonics(context.flags2 & kContext2KeepMnemonics);
  // Time display.
  const uint8_t unit = static_cast<uint8_t>(context.timeDisplayUnit & 0xFF);
  SetTimeDisplaySnooze(context.holdUntil, unit, context.timeDisplayFormat);
  SetTimeDisplayFormat(unit, context.timeDisplayFormat);
  if (role == 5) {
    const HWND frame = GetClientFrame();
    SWP swp{};
    const bool minimised = frame && WinQueryWindowPos(frame, &swp) && (swp.fl & SWP_MINIMIZE);
    if (minimised) {
      ShowDesktopTimeWindow(context.flags2 & kContext2ClockWhileMinimised);
      ShowNotePalette(false);
    } else {
      ShowDesktopTimeWindow(context.flags2 & kContext2ClockWhileShown);
      ShowNotePalette(true);
    }
    WakeTimeDisplay();
  }
  SetChimesEnabled(context.flags & kContextChimesOn);
  // The comparison is signed: 202 counts as present, 201 does not, and a level word of 0x8000 or
  // more is negative and counts as absent.
  SetServerPresent(static_cast<int16_t>(context.serviceLevel) > 201);
  const int scheme = (context.flags2 & kContext2ColourScheme) ? 1 : 0;
  // The message is posted only when the scheme changes, so applying the same context again does
  // not repaint the client window.
  if (scheme != GetColorSchemeIndex()) {
    SelectColorScheme(scheme);
    if (HWND client = GetClientWindow()) WinPostMsg(client, UM_SCHEMECHANGED, nullptr, nullptr);
  }
  bool menuChanged = false;
  {
    sys::CriticalSection lock;
    menuChanged = SetTrendyMenuStyle((context.flags2 & kContext2MenuStyle) == 0);
  }
  if (menuChanged && role == 5) {
    if (HWND client = GetClientWindow()) WinPostMsg(client, UM_RELOADMENU, nullptr, nullptr);
  }
}

}  // namespace

HAB GetAnchorBlock() {
  HAB hab = g_hab.load();
  if (!hab) {
    hab = WinInitialize(0);
    g_hab.store(hab);
  }
  return hab;
}

int RequestContextRecord() {
  void* buffer = nullptr;
  size_t length = 0;
  int rc = RequestServiceBuffer(kGetContext, &buffer, &length);
  if (rc != 0) {
    LogMessage("Context Request error: %d", rc);
    return rc;
  }
  uint8_t bytes[kContextRecordSize] = {};
  // A failed copy leaves the former record in place; the buffer is given back below in either
  // case.
  if (CopyFromPayload(buffer, 0, bytes, sizeof bytes) == 0) ReplaceClientContext(bytes);
  const int release = ReturnServiceBuffer(buffer, length);
  if (release != 0) LogMessage("Context release error: %d", release);
  return 0;
}

int StoreContextRecord() {
  void* buffer = nullptr;
  size_t length = 0;
  int rc = RequestServiceBuffer(kGetBuffer, &buffer, &length);
  if (rc != 0) {
    LogMessage("No buffer to send context: %d", rc);
    return rc;
  }
  uint8_t bytes[kContextRecordSize];
  EncodeContextRecord(ClientContext(), bytes);
  CopyToPayload(buffer, 0, bytes, sizeof bytes);
  rc = SendBufferToService(kSetContext, buffer, length);
  if (rc != 0) LogMessage("Context forward error: %d", rc);
  return rc;
}

// With a client window, a call from another thread returns before anything is applied. Without
// one, the settings are applied on the calling thread.
void ApplyContextSettings(int role) {
  if (role != 4 && role != 5) return;
  if (!OnWindowThread()) {
    // Window changes belong to the window thread: let it apply them.
    if (HWND client = GetClientWindow()) {
      WinPostMsg(client, UM_CONTEXTAPPLIED, MPFROMLONG(role), nullptr);
      return;
    }
  }
  ApplyNow(role, ClientContext());
}

void CheckDateRollover(int role) {
  sys::CriticalSection lock;
  const ContextRecord context = ProcessContext();
  bool calendarTold = false;
  if (role == 5) WakeTimeDisplay();
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  // A zero tick means there is no earlier day to compare with, so the calendar is simply set to
  // the present month.
  if (role == 5 && g_lastTick == 0) {
    const uint32_t month = TruncateToUnit(kUnitMonth, now);
    SetCalendarState(month, 66);
    ShowCalendarMonth(month);
    calendarTold = true;
  } else if (role == 5 && TruncateToUnit(kUnitDay, now) != TruncateToUnit(kUnitDay, g_lastTick)) {
    const uint32_t shown = GetCalendarMonth();
    // A calendar turned to some other month is left alone. If the last tick was on 31 March and it
    // is now 1 April, a calendar on March moves to April, while one on June stays there.
    if (shown == TruncateToUnit(kUnitMonth, g_lastTick) || shown == TruncateToUnit(kUnitMonth, now)) {
      ShowCalendarMonth(TruncateToUnit(kUnitMonth, now));
      calendarTold = true;
    }
    SummaryRequest request;
    SummaryKind kind = 0;
    GetSummaryRequest(&request, &kind);
    const int unit = request.granularity;
    // Only a kind 2 view of the period that held the last tick follows the clock. From Tuesday to
    // Wednesday a day view moves on, but a week view keeps its start and is merely refreshed.
    if (kind == 2 && request.startTime == TruncateToUnit(unit, g_lastTick)) {
      if (TruncateToUnit(unit, now) == request.startTime) {
        PostSummaryRefresh();
      } else {
        request.startTime = TruncateToUnit(unit, now);
        request.endTime = 0;
        const int rc = RequestSummary(request, kind);
        if (rc != 0) LogMessage("Summary update error (date change): %d", rc);
      }
    }
  }
  if (!calendarTold && (context.displayFlags & kCalendarHiddenOption) != (g_lastWindowOptions & kCalendarHiddenOption)) {
    ShowCalendarMonth(GetCalendarMonth());
  }
  // Stored last, because the comparisons above need the previous tick and option word.
  g_lastTick = now;
  g_lastWindowOptions = context.displayFlags;
}

void ResetDateRolloverForTesting() {
  sys::CriticalSection lock;
  g_lastTick = 0;
  g_lastWindowOptions = 0;
}

bool RequireServiceLevel(HWND window, int level, bool ask) {
  if (static_cast<int16_t>(ClientContext().serviceLevel) >= level) return true;
  if (ask) ShowErrorMessage(GetAnchorBlock(), window, 0, -509, nullptr);
  return false;
}

bool HasOnlineBook() { return FileExistsInProgramDirectory("ZORVEL.INF"); }

int ShowHelpFile() {
  std::string directory = GetProgramDirectory();
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return StartSessionInBackground("", "VIEW.EXE", {directory + "ZORVEL.INF"});
}

}  // namespace olm
