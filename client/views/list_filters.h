// The completed/uncompleted filters of the two list views that have one,
// the to-do list and the floating notes (the notes without a time), with
// their small dialogs "View To Do List" (2302) and "View Floating Notes"
// (2304) that set the filter and whether the view asks again next time.
//
// A filter is a status word: 0 all notes, -9 only the completed ones, 9 only
// the uncompleted ones. Both are client-wide, 0 at start, and saved with
// the view options. The views themselves are opened by the view openers
// (view_openers.h); OpenToDoListView and OpenFloatingNotes, declared in
// client_views.h, run the dialogs first unless told not to. Window thread
// only.
#ifndef CLIENT_VIEWS_LIST_FILTERS_H_
#define CLIENT_VIEWS_LIST_FILTERS_H_

#include <cstdint>

#include "client/toolkit/client_state.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kToDoListDialogId = 2302;
inline constexpr ULONG kFloatingNotesDialogId = 2304;

inline constexpr int16_t kOnlyCompleted = -9;
inline constexpr int16_t kOnlyUncompleted = 9;

void SetToDoListFilter(int16_t filter);
int16_t GetToDoListFilter();
void SetFloatingNotesFilter(int16_t filter);
int16_t GetFloatingNotesFilter();

// The dialogs work on state->editNote: its status is the filter, its
// generalFlags the window option word (the "Confirm preferences" box clears
// the view's ask-nothing bit). Fill and read are shared by both.
void FillListFilterDialog(HWND dialog, int16_t filter, uint16_t options, ULONG dialogId);
void ReadListFilterDialog(HWND dialog, int16_t* filter, uint16_t* options, ULONG dialogId);
MRESULT ToDoListDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT FloatingNotesDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_VIEWS_LIST_FILTERS_H_
