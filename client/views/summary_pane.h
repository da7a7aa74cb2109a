// The summary pane (window class "Zorvel.ClientSummary", id 1100): the big
// child of the main window that shows the current summary. Caption lines
// at the top (title, count, period, the days of a week, a lookup's
// fields), the busy-time graph or the month grid beside them for
// schedules, and the note list container (605) below, refilled whenever a
// new summary list is published, keeping the user's note while the list
// still shows it and, for a re-delivery of the same view, the user's place
// in the list. The pane's cursored note is always a line the list shows
// selected: a note of an earlier view is never cursored.
//
// One pane per client, on the window thread. The interface the client
// window calls is in client_views.h; what other views use is here.
#ifndef CLIENT_VIEWS_SUMMARY_PANE_H_
#define CLIENT_VIEWS_SUMMARY_PANE_H_

#include <cstdint>
#include <string>

#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

constexpr ULONG kSummaryListId = 605;
constexpr ULONG kSummarySeparatorId = 606;
constexpr ULONG kFirstCaptionId = 1110;
constexpr ULONG kLastCaptionId = 1132;

HWND SummaryPaneWindow();
// The window the pane notifies (its parent, the client window).
HWND SummaryPaneOwner();

// The number of caption lines above the list for a kind and unit.
int GetSummaryCaptionStyle(int kind, int unit, bool listStyle);
// The paint style of a caption.
ULONG GetCaptionButtonStyle(ULONG id);

void LinkSummaryToChooser(HWND dialog);
void UnlinkSummaryFromChooser();
bool IsSummaryNoteCursored();
void PostSummaryFind(ULONG flags, const char* text);
uint32_t TakeSummaryCursorNote();
void PostSummaryCursorNote(uint32_t id);
void SendSummaryCursorNote(uint32_t id);
void PostSummaryPlace(HWND parent);
void SendSummaryPlace(HWND parent);
void PostSummaryGeometry(HWND parent, LONG x, LONG y, LONG cx, LONG cy);
void ShowSummaryPane(bool visible);
// Refills done since the program started (benchmarks and tests). Lists
// published while a refill is still waiting are shown by that one refill.
uint64_t GetSummaryPaneRefillCount();
void FillSummaryCaptions(HWND pane);
void LayoutSummaryPane(HWND pane, LONG lineHeight, LONG margin);
// The date a window's text reads as (0: none); 0 or the parse error.
int GetDateFromWindow(HWND window, uint32_t* time);
void OpenDayFromCaption(HWND window);

// Tells the client to show a note's view (code 27: the schedule of a day),
// revise a note (15) or add one (11).
void NotifyClientOfNote(int code, const NoteRecord& note);

}  // namespace olm

#endif  // CLIENT_VIEWS_SUMMARY_PANE_H_
