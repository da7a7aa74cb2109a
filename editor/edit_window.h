// The memo editor's visible window: a frame of class EDITORCLASS (id 1027,
// "Zorvel - Scriban") whose client holds one multi-line edit field (id 251,
// word wrap, at most 32766 characters, line feeds as line ends) with the
// Edit and Services menus, Find and Change, and Sort.
//
// The main window drives it with UM_EDITOR_SETTEXT (the text waits until
// the window is shown), UM_EDITOR_SHOW and UM_EDITOR_GETTEXT; closing it
// hides it and tells the main window (UM_EDITOR_CLOSED), which sends the
// text to the client. Texts going in and out keep the line-end rule: they
// end with one line feed.
#ifndef EDITOR_EDIT_WINDOW_H_
#define EDITOR_EDIT_WINDOW_H_

#include <string>

#include "platform/gui/pm.h"

namespace olm {

// Registers EDITORCLASS and makes its frame, not visible; 0 on failure.
HWND CreateEditorWindow(HAB hab, const char* title);
MRESULT EditWindowProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EditorFrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Puts EditorFrameSubclassProc in front of the frame's own procedure.
void SubclassEditorFrame(HWND frame);
void EnableServicesMenu(HAB hab, HWND frame, bool hasText);

// The edit field of an editor frame (0 when none).
HWND EditorField(HWND frame);

// Find and Change (the Find dialog's parameter record is the edit field).
MRESULT FindProcedure(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// The search text when a match from the cursor on was selected, else "".
std::string FindSearchText(HWND dialog, HWND field);
// The change text when the selection was replaced, else "".
std::string ChangeFoundText(HWND dialog, HWND field);

// Sort (the Sort dialog's parameter record is the edit field).
MRESULT SortProcedure(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// 1 when the text was sorted, 0 otherwise (an error box said why).
int SortText(HWND dialog, ULONG options, HWND field);
void UndoSort();
void FinishSort();

// Forgets the Find state (tests).
void ResetFindState();

}  // namespace olm

#endif  // EDITOR_EDIT_WINDOW_H_
