// The memo link: how the note dialog has a memo text edited outside the
// client, either in the system's memo editor SCRIBAN over DDE
// (memo_conversation.h) or in another editor program run as a session on a
// text file (memo_session.h). OpenMemoLink picks the side by the user's
// memo editor choice; every other call goes to the side it picked.
//
// The dialog opens the link, sends the context and the text, advises the
// text (and focus and help) messages, and closes the link when the text
// came back. It hands every message from WM_DDE_FIRST to WM_DDE_FIRST + 9
// to HandleMemoLinkMessage (the session's end notice, 163, lies in that
// range too).
#ifndef CLIENT_DIALOGS_MEMO_LINK_H_
#define CLIENT_DIALOGS_MEMO_LINK_H_

#include <cstddef>

#include "client/dialogs/memo_session.h"
#include "foundation/context_record.h"
#include "platform/gui/pm.h"

namespace olm {

int OpenMemoLinkStarting(HWND window, const MemoEditorChoice& choice);
int OpenMemoLink(HWND window, bool startAllowed, const MemoEditorChoice& choice);
void CloseMemoLink(HWND window);
bool IsMemoLinkOpen();
// True when the link talks to the system's memo editor.
bool MemoLinkUsesDde();
int SendMemoToEditor(HWND window, const char* text);
int SendMemoContext(HWND window, const ContextRecord& context);
int AdviseMemoTextPlain(HWND window, char* buffer, size_t size, ULONG message);
int AdviseMemoText(HWND window, char* buffer, size_t size, bool largerAllowed, ULONG message);
int AdviseMemoFocus(HWND window, ULONG message);
int AdviseMemoHelp(HWND window, ULONG message);
int RequestMemoText(HWND window);
int DeleteMemoTempFile(HWND window);
int HandleMemoLinkMessage(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
// True when the last text that came back was cut to the advised buffer:
// the dialog tells the user.
bool MemoTextWasCut();

}  // namespace olm

#endif  // CLIENT_DIALOGS_MEMO_LINK_H_
