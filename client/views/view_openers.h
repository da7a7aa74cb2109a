// The view openers: every change of what the client shows goes through
// ApplySummarySpec, which makes a note-shaped spec of a kind the current
// summary when it differs from the one shown (and may then run the Choose
// Note dialog over it). Around it stand the openers of the schedules (day,
// week, month, a free period, the floating notes), of the overdue list and
// of the to-do list, the stepping of a schedule by its period, and the
// viewed note type. The entry points the client window calls are declared in
// client_views.h; this header holds the rest and the pure steps that the
// openers are made of, so that they can be checked without windows.
//
// Window thread only. Nothing here keeps state beyond a call: the current
// view lives in the summary request (summary_request.h), the preferences
// in the window option word (GetWindowOptions).
#ifndef CLIENT_VIEWS_VIEW_OPENERS_H_
#define CLIENT_VIEWS_VIEW_OPENERS_H_

#include <cstdint>

#include "client/views/client_views.h"

namespace olm {

// Window option word bits of the view preferences.
inline constexpr uint16_t kViewsAskNoDate = 0x0001;        // day, week, month open without the View dialog
inline constexpr uint16_t kToDoAsksNothing = 0x0002;       // the to-do list opens without its dialog
inline constexpr uint16_t kFloatingAsksNothing = 0x0008;   // the floating notes open without their dialog
inline constexpr uint16_t kFloatingInCurrent = 0x0400;     // uncompleted floating notes in the period of today
inline constexpr uint16_t kFloatingInEvery = 0x0800;       // ... in every period

// OpenSchedule's option bits.
inline constexpr int kOpenPreferencesOnly = 0x0001;  // dialog 2309, nothing opened unless a preference changed
inline constexpr int kOpenNoDialog = 0x0002;
inline constexpr int kOpenForce = 0x0020;     // apply even when nothing changed
inline constexpr int kOpenNoChooser = 0x0100;  // do not run the Choose Note dialog

// The status filter bit that a list's generalFlags carries with a filter.
inline constexpr uint16_t kStatusFilterFlag = 0x8000;

// ApplySummarySpec is declared in client_views.h (the phone book view of
// the dialogs goes through it too).

// True when ApplySummarySpec would request `spec` over `current`.
bool SummarySpecDiffers(const SummaryRequest& spec, SummaryKind kind, const SummaryRequest& current,
                        SummaryKind currentKind);

// The period and kind that OpenSchedule makes of the command's unit and
// times (steps 1 to 5 of the opener, without the filters): `current` is the
// request shown, `now` the clock. The view request has start, end, duration and
// granularity set; *kind is 2 (schedule), 1 (a free period) or 10
// (floating notes).
struct SchedulePeriod {
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t granularity = 0;
  SummaryKind kind = 0;
};
SchedulePeriod ComputeSchedulePeriod(int unit, uint32_t start, uint32_t end, const SummaryRequest& current,
                                     uint32_t now);

// Whether uncompleted floating notes go with a view of `kind` whose period
// of `unit` starts at `start`, by the window option word.
bool IncludesFloatingNotes(uint16_t windowOptions, SummaryKind kind, int unit, uint32_t start, uint32_t now);
// Sets or clears spareA, spareB and instance (0, 86400, 9) on the view request.
void SetFloatingNotesRequest(SummaryRequest* spec, bool included);

// The to-do list of type `type` (0: 7) with the completed/uncompleted
// filter that state->editNote's status carries; kind 3.
int OpenToDoList(HWND owner, ClientState* state, int type);

// A new type filter on the current summary (a request of its own, since the
// type is no change for ApplySummarySpec), then the viewed note type. 0, or
// the request's error (logged).
int SetSummaryNoteType(int type);

// The next start of a schedule of `unit` that starts at `start`: `count`
// periods on (negative: back); 0 gives the period that contains `now`.
uint32_t StepSchedulePeriodStart(int unit, uint32_t start, int count, uint32_t now);

}  // namespace olm

#endif  // CLIENT_VIEWS_VIEW_OPENERS_H_
