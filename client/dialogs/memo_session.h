// The external editor session of the memo link: the memo goes into a file
// of the link's own (memo_file.h), the user's editor runs on it as a
// session of its own, and a waiter thread reads the session's end from a
// termination queue and posts it to the note dialog as message 163
// (kMemoSessionEnded), which the dialog hands back to the link.
//
// The editor program is the user's choice, started with an argument vector
// (never through a shell) and the memo file as its last argument. A
// session that ends within 14 s of its start is taken as one that handed
// the file on to an editor still running (the file is kept, and a reopening
// within 600 s edits it again instead of writing the memo over it). The
// link never stops a running editor: it may hold unsaved edits.
//
// The advised message carries mp1 = the text (the advised buffer, or a new
// block the receiver frees with FreeMemory) and mp2 = its length without
// the terminating zero; mp1 = 0 says that no text will come (the memo stays
// as it was).
#ifndef CLIENT_DIALOGS_MEMO_SESSION_H_
#define CLIENT_DIALOGS_MEMO_SESSION_H_

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/context_record.h"
#include "platform/gui/pm.h"

namespace olm {

// The end notice of a session, inside the DDE message range.
inline constexpr ULONG kMemoSessionEnded = 163;
// The session ran so briefly that its file is taken to be still in use.
inline constexpr int kMemoSessionTooSoonSeconds = 14;
// A file still in use is edited again, not overwritten, this long.
inline constexpr int kMemoSessionReuseSeconds = 600;

// Which editor the user chose: the context's memo editor word (offset 460;
// 0, 3 and 4 the system's memo editor, 2 the system's text editor, else
// another program) and the other program's name (the context's text at
// offset 438, else the user profile's ScribanName).
struct MemoEditorChoice {
  int setting = 3;
  std::string program;
};
MemoEditorChoice MemoEditorChoiceFromContext(const ContextRecord& context);
bool UsesMemoEditorProgram(const MemoEditorChoice& choice);

// The argument vector of the external editor for a choice, without the
// file: the named program (one word, as given); without one $VISUAL, then
// $EDITOR (split at blanks); for the system's text editor those, else
// "xdg-open". Empty when there is none.
std::vector<std::string> MemoEditorCommand(const MemoEditorChoice& choice);

int OpenMemoSessionStarting(HWND window, const MemoEditorChoice& choice);
int OpenMemoSession(HWND window, const MemoEditorChoice& choice);
// Marks the side closed. A running editor is left to the user.
void StopMemoSession(HWND window);
bool IsMemoSessionOpen();
// True while an editor session of the link runs.
bool IsMemoSessionRunning();
// 0 (also when a session already runs); -1 when the side is not open; -2
// without an editor program; the error of writing the file or starting
// the editor.
int EditMemoInSession(HWND window, const char* text);
int AdviseMemoSessionTextPlain(HWND window, char* buffer, size_t size, ULONG message);
int AdviseMemoSessionText(HWND window, char* buffer, size_t size, bool largerAllowed, ULONG message);
// Reads the file now (as at the session's end) when it exists.
int ReadMemoSessionNow(HWND window);
int DeleteMemoSessionFile(HWND window);
// kMemoSessionEnded (the waiter's notice) or WM_USER (read now).
int MemoSessionMessage(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
// The memo file of the session side ("" when none).
std::string MemoSessionFile();

// The watched session and its waiter.
int StartWatchedSession(const std::string& title, const std::string& program,
                        const std::vector<std::string>& arguments, int* sessionId);
int WaitTerminationQueue();
void CloseTerminationQueue();
int StartSessionWithWaiter(const std::string& title, const std::string& program,
                           const std::vector<std::string>& arguments, int* sessionId, HWND window, ULONG message);
int StartWaiterThread();
void WaiterThread();
bool IsWaiterBusy();

// Forgets every state (tests); the waiter, when busy, is left to end.
void ResetMemoSession();

}  // namespace olm

#endif  // CLIENT_DIALOGS_MEMO_SESSION_H_
