// The client's side of the DDE conversation with the memo editor SCRIBAN:
// one conversation per client, with the editor started (role 12, "-d")
// when nobody answers. The memo link (memo_link.h) is its only caller; the
// note dialog hands every WM_DDE_* message it gets to the link.
//
// Order of a conversation: initiate "SCRIBAN"/"EDIT"; POKE "CONTEXT";
// POKE "A" with the text (once per conversation: a second send only
// activates the editor); ADVISE "FOCUS", "HELP", "A"; the editor answers
// DATA "FOCUS" and "HELP" while the user works and DATA "A" when the user
// closes it or the client REQUESTs it; the client then terminates.
//
// What comes back goes to the advised windows: the text message with
// mp1 = the text (in the advised buffer, or in a new block the receiver
// owns and frees with FreeMemory when it did not fit and larger texts were
// allowed) and mp2 = its length with the terminating zero; the focus
// message with mp1 = the help id; the help message with mp1 = the help id
// and mp2 = the editor's window (0, 0 once more when the conversation ends
// after a help request). Data counts only from the partner of the live
// conversation; what was advised in a conversation is forgotten when it
// ends.
#ifndef CLIENT_DIALOGS_MEMO_CONVERSATION_H_
#define CLIENT_DIALOGS_MEMO_CONVERSATION_H_

#include <cstddef>

#include "platform/gui/pm.h"

namespace olm {

// How long the link waits for an editor it started, and between tries.
inline constexpr int kMemoEditorStartWaitMs = 15000;
inline constexpr int kMemoEditorRetryMs = 500;
// PokeMemoText refuses a text longer than the editor holds.
inline constexpr int kMemoTooLongForEditor = -3;

int InitiateMemoConversationStarting(HWND window);
// 0 with a partner; -1 when the platform refuses the initiate; -2 when no
// editor answered and starting was not allowed; the start's error, or the
// last attempt's result after 15 s of tries, when it was.
int InitiateMemoConversation(HWND window, bool startAllowed);
void TerminateMemoConversation(HWND window);
bool IsMemoConversationOpen();
// The editor's window (0 when none).
HWND MemoConversationPartner();

int PokeMemoText(HWND window, const char* text);
int PokeMemoContext(HWND window, const void* context, size_t size);
int AdviseMemoTextDdePlain(HWND window, char* buffer, size_t size, ULONG message);
int AdviseMemoTextDde(HWND window, char* buffer, size_t size, bool largerAllowed, ULONG message);
int AdviseMemoFocusDde(HWND window, ULONG message);
int AdviseMemoHelpDde(HWND window, ULONG message);
int RequestMemoTextDde(HWND window);

// Handles a WM_DDE_* message of the conversation; 0 or an allocation
// error.
int MemoConversationMessage(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// True when the last text that came back did not fit the advised buffer
// and was cut (no larger texts allowed, or no memory for them): the caller
// tells the user.
bool LastMemoTextWasCut();

// Forgets every state (tests).
void ResetMemoConversation();

}  // namespace olm

#endif  // CLIENT_DIALOGS_MEMO_CONVERSATION_H_
