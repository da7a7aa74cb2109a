/*
 * Builds summary requests for schedules, overdue lists and to-do lists, and hands them to the
 * summary pane. The openers fill a request, and ApplySummarySpec compares it with the current one,
 * sends it if it differs or is forced, and may then open the Choose Note dialog. OpenSchedule
 * first derives its period with ComputeSchedulePeriod and can let the user edit it in a View
 * dialog. Changing the note type bypasses ApplySummarySpec and sends the current request again
 * with another type.
 */
#include "client/views/view_openers.h"

#include "client/core/view_filters.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/note_review.h"
#include "client/views/choose_note.h"
#include "client/views/list_filters.h"
#include "client/views/summary_request.h"
#include "client/views/summary_types.h"
#include "client/views/view_dialog.h"
#include "foundation/diagnostic_log.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

constexpr uint16_t kNoSummaryDialog = 0x0008;  // desktop flag of the context
constexpr uint32_t kFloatingEnd = 86400;       // floating notes lie before this "time"
constexpr int16_t kFloatingStatus = 9;         // uncompleted

uint32_t Now() { return static_cast<uint32_t>(sys::Now()); }

bool IsPeriodUnit(int unit) { return unit == 0 || unit == 1; }

// The snapshot that the Choose Note dialog puts back on Cancel: the view of
// the moment before a change. One per client, like the dialog.
SummaryRequest g_snapshot;
// Both live at file scope because ApplySummarySpec stores their addresses in the client state,
// where they remain after the call returns.
SummaryKind g_snapshotKind = 0;

}  // namespace

// The end counts for a free period alone; StepSchedulePeriod can therefore send an end of 0
// without making the request look new. The fields for floating notes are not compared, so a change
// in them needs the force argument of ApplySummarySpec.
bool SummarySpecDiffers(const SummaryRequest& spec, SummaryKind kind, const SummaryRequest& current,
                        SummaryKind currentKind) {
  if (kind != currentKind) return true;
  if (spec.granularity != current.granularity || spec.status != current.status ||
      spec.specialFlags != current.specialFlags || spec.startTime != current.startTime) {
    return true;
  }
  return kind == kSummaryFreePeriod && spec.endTime != current.endTime;
}

int ApplySummarySpec(HWND owner, const SummaryRequest& spec, SummaryKind kind, bool openChooser, bool force,
                     ClientState* state, int* changedOut) {
  // Must come before RequestSummary, since the snapshot serves both as the state to go back to and
  // as the one to compare with.
  GetSummaryRequest(&g_snapshot, &g_snapshotKind);
  if (state) {
    state->chooserSpec = &g_snapshot;
    state->chooserKind = &g_snapshotKind;
  }
  int changed = 0;
  if (force || SummarySpecDiffers(spec, kind, g_snapshot, g_snapshotKind)) {
    const int rc = RequestSummary(spec, kind);
    // On this path *changedOut is not written, so a caller can use it only after a result of 0.
    if (rc != 0) {
      LogMessage("Summary setup error: %d\n", rc);
      return rc;
    }
    changed = 1;
  }
  // The context flag suppresses the chooser, except while the frame is minimized. A chooser that
  // is already open is not opened twice.
  if (openChooser && state && !IsChooseNoteOpen() &&
      (!(ClientContext().flags2 & kNoSummaryDialog) || IsFrameMinimized())) {
    // Its Cancel puts the snapshot back.
    if (WinDlgBox(HWND_DESKTOP, owner, &ChooseNoteDialogProc, 0, kChooseNoteDialogId, state) == 0) changed = 0;
  }
  if (changedOut) *changedOut = changed;
  return 0;
}

// Cleans up the two times, fits them to the unit and derives the kind from what remains. With the
// day unit and both times at Tuesday 14:30, both become Tuesday 00:00; being equal, they give
// kSummarySchedule with day granularity.
SchedulePeriod ComputeSchedulePeriod(int u, uint32_t a, uint32_t b, const SummaryRequest& current, uint32_t now) {
  if (!IsPeriodUnit(u) && a < kFirstValidTime && a != b) u = kUnitNone;
  if (b < a) b = a;
  // Two zeros ask for the period now shown. If its start is not a valid time, as in a list that
  // begins at 0, the current moment is used instead.
  if (a == 0 && b == 0) {
    a = current.startTime;
    b = current.endTime;
    if (!IsValidTime(a)) a = b = now;
  }
  if (IsPeriodUnit(u)) {
    // A free period must not be empty: with start and end both at Monday 09:00, the end moves to
    // Tuesday 09:00.
    if (b <= a) b = StepTimeForward(kUnitDay, a, a);
  } else if (u > kUnitSecond) {
    a = TruncateToUnit(u, a);
    // Day, week and month are defined by their start alone, so the end collapses onto it, and the
    // equality test below then makes the period a schedule.
    b = (u == kUnitDay || u == kUnitWeek || u == kUnitMonth) ? a : TruncateToUnit(u, b);
  }
  SchedulePeriod p;
  p.start = a;
  p.end = b;
  p.kind = a == b ? kSummarySchedule : !IsValidTime(b) ? kSummaryFloating : kSummaryFreePeriod;
  const bool unitless = u == kUnitNone || u == kUnitSecond;
  p.granularity = static_cast<uint8_t>(unitless && p.kind != kSummaryFloating ? kUnitMinute : u);
  return p;
}

bool IncludesFloatingNotes(uint16_t w, SummaryKind kind, int unit, uint32_t start, uint32_t now) {
  if (w & kFloatingInEvery) return true;
  // Truncating both times tells whether now lies in the period shown: a month view starting 1 May
  // matches on 20 May, but not on 2 June.
  return (w & kFloatingInCurrent) && kind == kSummarySchedule && TruncateToUnit(unit, now) == TruncateToUnit(unit, start);
}

// Writes all three fields in either case, because StepSchedulePeriod passes a copy of the current
// request that may still include floating notes.
void SetFloatingNotesRequest(SummaryRequest* spec, bool included) {
  spec->spareA = 0;
  spec->spareB = included ? kFloatingEnd : 0;
  spec->instance = included ? kFloatingStatus : 0;
}

int OpenSchedule(HWND owner, ClientState* state, int o, uint32_t a, uint32_t b) {
  if (!state) return -1;
  SummaryRequest current;
  SummaryKind currentKind = 0;
  GetSummaryRequest(&current, &currentKind);
  const int unit = state->viewUnit;
  const SchedulePeriod p = ComputeSchedulePeriod(unit, a, b, current, Now());

  SummaryRequest spec;
  InitNoteRecord(&spec);
  SetDefaultGroup(&spec);
  SetNoteTypeToViewed(&spec);
  spec.startTime = p.start;
  spec.endTime = p.end;
  spec.duration = p.end - p.start;
  spec.granularity = p.granularity;
  if (p.kind == kSummaryFloating) {
    spec.status = GetFloatingNotesFilter();
    spec.generalFlags |= kStatusFilterFlag;
  }

  uint16_t w = GetWindowOptions();
  bool preferencesChanged = false;
  if (!(o & kOpenNoDialog)) {
    const ULONG dialogId = (o & kOpenPreferencesOnly) ? kPreferencesDialogId
                           : IsPeriodUnit(spec.granularity) ? kViewPeriodDialogId
                                                            : kViewDateDialogId;
    // The dialog carries the window options in generalFlags, so the list flags are set aside
    // meanwhile and put back afterwards. Cancel returns before SetWindowOptions, which leaves the
    // stored preferences alone.
    const uint16_t listFlags = spec.generalFlags;
    spec.generalFlags = w;
    if (RunViewDialog(owner, state, dialogId, &spec) != 1) return 0;  // Cancel
    const uint16_t chosen = spec.generalFlags;
    spec.generalFlags = listFlags;
    preferencesChanged = chosen != w;
    w = chosen;
    SetWindowOptions(w);
  }
  const SummaryKind kind = p.kind;
  // Evaluated after the dialog, because both the option word and the start date may have changed
  // there.
  SetFloatingNotesRequest(&spec, IncludesFloatingNotes(w, kind, spec.granularity, spec.startTime, Now()));

  // Preferences alone refresh the view only if they changed while a schedule is shown, or if the
  // caller forces it.
  const bool apply = !(o & kOpenPreferencesOnly) || (o & kOpenForce) ||
                     (preferencesChanged && currentKind == kSummarySchedule);
  if (!apply) return 0;
  return ApplySummarySpec(owner, spec, kind, !(o & kOpenNoChooser), preferencesChanged || (o & kOpenForce), state,
                          nullptr);
}

int OpenOverdueList(HWND owner, ClientState* state, int status, int kind) {
  if (!state || !state->editNote) return -1;
  // The request is built in the client state's editNote, whose former contents are lost.
  NoteRecord* spec = state->editNote;
  InitNoteRecord(spec);
  SetDefaultGroup(spec);
  SetNoteTypeToViewed(spec);
  spec->startTime = 0;
  spec->endTime = kLastValidTime;
  // The start is 0, so the duration equals the end.
  spec->duration = kLastValidTime;
  spec->generalFlags = 0x1000;
  spec->status = static_cast<int16_t>(status == 16 ? 7 : status);
  spec->granularity = kUnitNone;
  return ApplySummarySpec(owner, *spec, static_cast<SummaryKind>(kind ? kind : kSummaryOverdue), true, false, state,
                          nullptr);
}

int OpenToDoList(HWND owner, ClientState* state, int type) {
  if (!state || !state->editNote) return -1;
  NoteRecord* spec = state->editNote;
  // The wanted status filter arrives in the note itself and has to be read before InitNoteRecord
  // resets the record.
  const int16_t filter = spec->status;
  InitNoteRecord(spec);
  SetDefaultGroup(spec);
  SetNoteTypeToViewed(spec);
  spec->startTime = 0;
  spec->endTime = kLastValidTime;
  spec->duration = kLastValidTime;
  spec->type = static_cast<int16_t>(type ? type : 7);
  spec->priority = 0;
  // A status of 0 or 1 is not taken as a filter; other values are kept and flagged as one.
  if (filter != 0 && filter != 1) {
    spec->status = filter;
    spec->generalFlags = kStatusFilterFlag;
  }
  return ApplySummarySpec(owner, *spec, kSummaryToDo, true, false, state, nullptr);
}

uint32_t StepSchedulePeriodStart(int unit, uint32_t start, int count, uint32_t now) {
  if (count == 0) return TruncateToUnit(unit, now);
  // The sign of count selects the loop that runs: -2 skips this one and steps back twice in the
  // next, each step starting from the last result.
  for (int i = 0; i < count; ++i) start = StepTimeForward(unit, start, start);
  for (int i = 0; i > count; --i) start = StepTimeBack(unit, start, start);
  return start;
}

int StepSchedulePeriod(HWND owner, int count, ClientState* state) {
  SummaryRequest spec;
  SummaryKind kind = 0;
  GetSummaryRequest(&spec, &kind);
  if (kind != kSummarySchedule) return 0;
  const uint32_t now = Now();
  spec.startTime = StepSchedulePeriodStart(spec.granularity, spec.startTime, count, now);
  spec.endTime = 0;
  SetFloatingNotesRequest(&spec,
                          IncludesFloatingNotes(GetWindowOptions(), kind, spec.granularity, spec.startTime, now));
  return ApplySummarySpec(owner, spec, kSummarySchedule, false, false, state, nullptr);
}

int SetSummaryNoteType(int type) {
  SummaryRequest current;
  SummaryKind kind = 0;
  GetSummaryRequest(&current, &kind);
  if (current.type != type) {
    SummaryRequest changed = current;
    changed.type = static_cast<int16_t>(type);
    if (const int rc = RequestSummary(changed, kind); rc != 0) {
      LogMessage("Can't update summary for new NoteType: %d\n", rc);
      return rc;
    }
  }
  // Reached only when the request succeeded or was not needed, so a failure leaves the viewed type
  // matching the summary.
  SetViewedNoteType(type);
  return 0;
}

int ChooseViewedNoteType(HWND owner, ClientState* state, int) {
  if (!state || !state->editNote) return -1;
  InitNoteRecord(state->editNote);
  const int viewed = GetViewedNoteType();
  // The viewed type 9 is passed to the type dialog as 0, and the last line turns 0 back into 9.
  state->editNote->type = static_cast<int16_t>(viewed == 9 ? 0 : viewed);
  bool ok = false;
  // Without a registered chooser ok stays false, and the function ends like a cancelled choice,
  // with the view unchanged.
  if (const auto choose = GetNoteEntryCalls().chooseNoteTypes) choose(owner, state, 0, true, &ok);
  if (!ok) return 0;
  const int type = state->editNote->type;
  return SetSummaryNoteType(type == 0 ? 9 : type);
}

}  // namespace olm
